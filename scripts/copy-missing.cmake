# Copies the shipped data/ and image/ files into the program directory, but
# only those not there yet: a presenter's edits survive every rebuild.
foreach(dir data image)
  file(GLOB files RELATIVE ${SRC}/${dir} ${SRC}/${dir}/*)
  file(MAKE_DIRECTORY ${DST}/${dir})
  foreach(f ${files})
    if(NOT EXISTS ${DST}/${dir}/${f})
      file(COPY ${SRC}/${dir}/${f} DESTINATION ${DST}/${dir})
    endif()
  endforeach()
endforeach()
