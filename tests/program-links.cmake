# The program starts without the phone server's libraries: they belong to
# its module, loaded when phones are turned on (the QR codes of the
# console's phone window too). PROGRAM is the executable.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump could not read ${PROGRAM}")
endif()
foreach(library Qt6HttpServer Qt6WebSockets Qt6Network qrencode)
  if(dump MATCHES "NEEDED +lib${library}")
    message(FATAL_ERROR "${PROGRAM} links lib${library} itself; only the phone module may")
  endif()
endforeach()
# SVG pictures are drawn through Qt's image plugin, loaded when the first
# one is drawn: a contest without them starts without Qt SVG.
foreach(library Qt6Svg Qt6SvgWidgets)
  if(dump MATCHES "NEEDED +lib${library}")
    message(FATAL_ERROR "${PROGRAM} links lib${library} itself; SVG pictures go through the imageformats plugin")
  endif()
endforeach()
# Nor Qt Multimedia: the sound at zero and a question's own sound and video
# are modules, loaded when first played.
foreach(library Qt6Multimedia Qt6MultimediaWidgets)
  if(dump MATCHES "NEEDED +lib${library}")
    message(FATAL_ERROR "${PROGRAM} links lib${library} itself; only the sound and media modules may")
  endif()
endforeach()
if(NOT dump MATCHES "NEEDED +libQt6Core")
  message(FATAL_ERROR "objdump shows no libraries of ${PROGRAM}: the check would pass for anything")
endif()
