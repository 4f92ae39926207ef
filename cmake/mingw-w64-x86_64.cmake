# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 and runs the results under Wine.
# The -posix compiler is required: the default -win32 one has no std::thread or std::mutex.
# Libraries that Debian has no MinGW build of come from the sysroot that
# scripts/windows-sysroot builds (VELVARO_WINDOWS_SYSROOT).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELVARO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELVARO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELVARO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELVARO_MINGW_TRIPLE}-windres)
# CMake would guess the binutils from the compiler's name and its "-posix" suffix; name them.
find_program(CMAKE_AR ${VELVARO_MINGW_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB ${VELVARO_MINGW_TRIPLE}-ranlib REQUIRED)
find_program(CMAKE_NM ${VELVARO_MINGW_TRIPLE}-nm)
find_program(CMAKE_OBJDUMP ${VELVARO_MINGW_TRIPLE}-objdump)
find_program(CMAKE_STRIP ${VELVARO_MINGW_TRIPLE}-strip)

# try_compile projects see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELVARO_WINDOWS_SYSROOT)
if(NOT VELVARO_WINDOWS_SYSROOT AND DEFINED ENV{VELVARO_WINDOWS_SYSROOT})
  set(VELVARO_WINDOWS_SYSROOT "$ENV{VELVARO_WINDOWS_SYSROOT}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${VELVARO_MINGW_TRIPLE})
if(VELVARO_WINDOWS_SYSROOT)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${VELVARO_WINDOWS_SYSROOT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable per program: no libstdc++, libgcc or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# CTest (and test discovery) runs the programs under 64-bit Wine.
find_program(VELVARO_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELVARO_WINE NAMES wine64 wine)
if(VELVARO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VELVARO_WINE}")
endif()
