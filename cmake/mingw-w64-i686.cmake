# Cross build of the 32-bit Windows console program with Debian's mingw-w64:
#
#   cmake -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DBUILD_TESTING=OFF
#   cmake --build build-win
#
# Needs g++-mingw-w64-i686-posix, and libz-mingw-w64-dev for kelmu2png.
# Outline fonts need FreeType built first by tools/build_freetype.sh with
# this file as its toolchain, its install directory given as
# -DKELMU_FREETYPE_PREFIX=DIR.
#
# The posix thread model is the one whose libstdc++ Debian builds with full
# C++20 support; the win32 one lacks parts of <thread> and <mutex>.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELMU_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELMU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELMU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELMU_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KELMU_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KELMU_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${KELMU_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime, winpthread included, so that the .exe needs only the DLLs
# every Windows has. The project adds the same for its own target; this also
# covers anything else built with the toolchain.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")


# zlib from libz-mingw-w64-dev: find_package(ZLIB) takes its libz.a rather
# than the import library of zlib1.dll, which Windows does not have.
set(ZLIB_USE_STATIC_LIBS ON)
