# Cross build for 64-bit Windows with Debian's MinGW-w64, its POSIX-thread
# variant (std::thread and std::mutex need it). The runtime is linked in
# statically, so that the programs need no DLL beside them.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORLANX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORLANX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLANX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLANX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLANX_MINGW_PREFIX})
# Programs (nasm, bcc, gzip) from the build machine; libraries and headers
# from the target's tree only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test programs run under Wine on the build machine.
find_program(VORLANX_WINE NAMES wine64 wine)
if(VORLANX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANX_WINE})
endif()
