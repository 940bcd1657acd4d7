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
