#!/usr/bin/env bash
# Builds a static FreeType from Debian's source (tools/fetch_freetype_source.sh)
# for a cross build, the Windows exe's or the page's:
#
#   tools/build_freetype.sh WORK_DIR [CMAKE_ARGUMENT...]
#
# The arguments go to the configure step of FreeType's own CMake build:
# the cross toolchain, and where FindZLIB does not find the target's zlib,
# ZLIB_INCLUDE_DIR and ZLIB_LIBRARY. The source goes to WORK_DIR/source,
# the build to WORK_DIR/build, the library, headers and licence to
# WORK_DIR/install (lib/libfreetype.a, include/freetype2, FTL.TXT), which
# the project's CMake takes as KELMU_FREETYPE_PREFIX. An install made from
# the same source version with the same arguments is kept.
#
# It takes zlib from outside, as Debian does (FreeType's own copy would
# clash with the zlib the converter links). What it leaves out changes no
# pixel: bzip2 and HarfBuzz (Debian builds without them too), libpng and
# Brotli (colour bitmaps, which the converter never loads, and WOFF2 files,
# which it never hands over), and the validator modules. Every other option
# is the one of Debian's patched ftoption.h: with Debian's libfreetype-dev
# installed, the installed ftoption.h is required to be the same but for
# those libraries' lines.
#
# Prints the install directory as its last line. Where the source cannot
# be had, one line says why and the status is 3.
#
# Environment: KELMU_JOBS (parallel build jobs, default 4).
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 WORK_DIR [CMAKE_ARGUMENT...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
work=$(cd "$1" && pwd)
shift
source_dir=$work/source
build_dir=$work/build
prefix=$work/install

status=0
bash "$root/tools/fetch_freetype_source.sh" "$source_dir" || status=$?
if [ "$status" != 0 ]; then exit "$status"; fi

options=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DBUILD_SHARED_LIBS=OFF
         -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON
         -DFT_DISABLE_BROTLI=ON "-DCMAKE_INSTALL_PREFIX=$prefix" "$@")
built_from="$(cat "$source_dir/.debian-source-version") ${options[*]}"
if [ -f "$prefix/.built-from" ] && [ "$(cat "$prefix/.built-from")" = "$built_from" ] &&
   [ -f "$prefix/lib/libfreetype.a" ] && [ -f "$prefix/FTL.TXT" ]; then
  echo "FreeType: the static library built earlier is kept"
  echo "$prefix"
  exit 0
fi

started=$SECONDS
rm -rf "$build_dir" "$prefix"
log=$work/build.log
if ! { cmake -S "$source_dir" -B "$build_dir" "${options[@]}" &&
       cmake --build "$build_dir" -j "${KELMU_JOBS:-4}" &&
       cmake --install "$build_dir"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "FreeType: the build failed (the whole log: $log)" >&2
  exit 1
fi
# CMake installs the library as libfreetype.a, or libfreetyped.a in Debug.
[ -f "$prefix/lib/libfreetype.a" ] || { echo "FreeType: no $prefix/lib/libfreetype.a after the build" >&2; exit 1; }
# The licence the builds take it under (Debian's is FTL or GPL-2+), for the
# zip and the page.
cp "$source_dir/docs/FTL.TXT" "$prefix/FTL.TXT"

ours=$prefix/include/freetype2/freetype/config/ftoption.h
debians=/usr/include/freetype2/freetype/config/ftoption.h
libraries='FT_CONFIG_OPTION_(USE_BZIP2|USE_PNG|USE_HARFBUZZ|USE_BROTLI)'
if [ -f "$debians" ]; then
  if ! diff <(grep -vE "$libraries" "$debians") <(grep -vE "$libraries" "$ours") >"$work/ftoption.diff"; then
    cat "$work/ftoption.diff" >&2
    echo "FreeType: the build's options ($ours) are not Debian's ($debians)" >&2
    exit 1
  fi
  compared="its options are those of Debian's libfreetype6 but for the libraries left out"
else
  compared="its options are not compared with Debian's: libfreetype-dev is not installed"
fi
echo "$built_from" >"$prefix/.built-from"
echo "FreeType: static library built in $(( SECONDS - started )) s; $compared"
echo "$prefix"
