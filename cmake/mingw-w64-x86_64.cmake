# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers, the
# posix-threads variant (std::thread and std::mutex need it).
#
# QUIZDRAW_WINDOWS_PREFIX names the folder the Windows dependencies were
# installed into (scripts/windows.sh sets it); libraries and packages are
# searched there and in the compilers' own sysroot only, never in /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

# Try-compiles see the same variable, so that Qt's feature checks find the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIZDRAW_WINDOWS_PREFIX)
if(NOT QUIZDRAW_WINDOWS_PREFIX AND DEFINED ENV{QUIZDRAW_WINDOWS_PREFIX})
  set(QUIZDRAW_WINDOWS_PREFIX $ENV{QUIZDRAW_WINDOWS_PREFIX})
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(QUIZDRAW_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QUIZDRAW_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${QUIZDRAW_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows prefix's .pc files, never the build machine's.
if(QUIZDRAW_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${QUIZDRAW_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Tests and tools built for Windows run on this machine under Wine.
find_program(QUIZDRAW_WINE wine)
if(QUIZDRAW_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIZDRAW_WINE})
endif()
