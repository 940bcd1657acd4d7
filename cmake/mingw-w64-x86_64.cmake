# Cross-builds the Windows x86-64 programs with Debian's mingw-w64 toolchain.
# Usage: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNIK_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model where installed (needed by std::thread and friends), else the default.
find_program(VORNIK_MINGW_CXX NAMES ${VORNIK_MINGW_PREFIX}-g++-posix ${VORNIK_MINGW_PREFIX}-g++
             REQUIRED)
find_program(VORNIK_MINGW_CC NAMES ${VORNIK_MINGW_PREFIX}-gcc-posix ${VORNIK_MINGW_PREFIX}-gcc
             REQUIRED)
set(CMAKE_C_COMPILER ${VORNIK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${VORNIK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${VORNIK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORNIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Statically linked: the programs need no runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries cross-built for Windows outside the mingw tree (scripts/windows-libraries.sh) are
# named by their install prefixes in VORNIK_WINDOWS_PREFIXES. Each prefix joins the find root, so
# that find_package and the libraries that pkg-config names are found there and linked by their
# full paths, and pkg-config reads only their .pc files, never the build machine's.
if(VORNIK_WINDOWS_PREFIXES)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VORNIK_WINDOWS_PREFIXES})
  set(vornik_pkg_config_dirs ${VORNIK_WINDOWS_PREFIXES})
  list(TRANSFORM vornik_pkg_config_dirs APPEND "/lib/pkgconfig")
  string(REPLACE ";" ":" vornik_pkg_config_dirs "${vornik_pkg_config_dirs}")
  set(ENV{PKG_CONFIG_LIBDIR} "${vornik_pkg_config_dirs}")
  unset(ENV{PKG_CONFIG_PATH})
endif()
