# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-threads compilers, which
# std::thread needs). Programs are linked statically, so they run with no MinGW DLL beside them;
# Wine runs them when the build needs to (test discovery) and when ctest does.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVAK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORVAK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVAK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVAK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW tree and from the prefixes given (the cache of
# cross-built dependencies); programs the build runs come from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MORVAK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Cross-built libraries install their CMake package files, which carry what the headers need (a
# static libxml2 needs LIBXML_STATIC); prefer those to the host's find modules.
set(CMAKE_FIND_PACKAGE_PREFER_CONFIG ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# MinGW's zlib as its static library: its import library (libz.dll.a) would tie the program to a DLL.
set(ZLIB_USE_STATIC_LIBS ON)
find_program(MORVAK_WINE wine)
if(MORVAK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVAK_WINE})
endif()
