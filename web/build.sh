#!/usr/bin/env bash
# Builds the page's converter into web/gen/: ttf2kelmu.js and ttf2kelmu.wasm
# from the tool's own sources with Debian's emscripten, zlib compiled from
# Debian's source package (emscripten's port would be downloaded), FreeType
# from Debian's source package as tools/build_freetype.sh builds it, and
# fflate vendored from npm for the page's zip.
#
#   web/build.sh [BUILD_DIR]     (default build-web in the source tree)
#
# Needs em++, npm, and apt-get for zlib's and FreeType's sources the first
# time (FreeType's also dpkg-dev); the sources and the built FreeType are
# kept in BUILD_DIR. Where FreeType's source cannot be had, the page draws
# no outlines and one line says so; with CI=true that is a failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-web}
mkdir -p "$build"
build=$(cd "$build" && pwd)
gen=$root/web/gen
mkdir -p "$gen"

# Debian's acorn, for emscripten's JavaScript optimiser.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# zlib: the source of the version the Linux build links, so that damaged
# gzip data get the same messages.
zlib_dir=$build/zlib
if [ ! -f "$zlib_dir/inflate.c" ]; then
  apt_dir=$build/zlib-apt
  rm -rf "$apt_dir" && mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts" "$apt_dir/fetch"
  # Source lines beside the system's own lists, which stay as they are.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/parts/main.list"
  fi
  : >"$apt_dir/empty.list"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/empty.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
            -o "Dir::State::Lists=$apt_dir/lists" -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" update -qq >"$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }
  fetched=false
  # The newest version first; a security update's pool may not be served.
  for version in $(apt-cache "${apt_opts[@]}" showsrc zlib | sed -n 's/^Version: //p' | sort -rV | uniq); do
    if (cd "$apt_dir/fetch" && apt-get "${apt_opts[@]}" source --download-only -qq "zlib=$version") >"$apt_dir/source.log" 2>&1; then
      fetched=true
      break
    fi
  done
  if ! $fetched; then cat "$apt_dir/source.log" >&2; echo "web build: cannot fetch zlib's source" >&2; exit 1; fi
  rm -rf "$zlib_dir" && mkdir -p "$zlib_dir"
  tar -xf "$apt_dir"/fetch/zlib_*.orig.tar.* -C "$zlib_dir" --strip-components=1
  echo "web build: zlib $(sed -n 's/^Version: //p' "$apt_dir"/fetch/*.dsc)"
fi

zlib_objects=()
for name in adler32 crc32 inffast inflate inftrees zutil; do
  obj=$build/zlib_$name.o
  if [ ! -f "$obj" ] || [ "$zlib_dir/$name.c" -nt "$obj" ]; then
    emcc -O2 -c "$zlib_dir/$name.c" -o "$obj"
  fi
  zlib_objects+=("$obj")
done

# FreeType for the outline fonts, built as for the Windows exe, on this zlib.
rm -f "$build/libz.a"
emar rcs "$build/libz.a" "${zlib_objects[@]}"
freetype_flags=()
freetype_lib=()
status=0
bash "$root/tools/build_freetype.sh" "$build/freetype" \
  -DCMAKE_TOOLCHAIN_FILE="$(dirname "$(realpath "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake" \
  -DZLIB_INCLUDE_DIR="$zlib_dir" -DZLIB_LIBRARY="$build/libz.a" >"$build/freetype.out" || status=$?
sed '$d' "$build/freetype.out"
if [ "$status" = 0 ]; then
  freetype=$(tail -n 1 "$build/freetype.out")
  freetype_flags=(-DKELMU_HAVE_FREETYPE=1 -I"$freetype/include/freetype2")
  freetype_lib=("$freetype/lib/libfreetype.a")
  # The page credits it and links its licence.
  cp "$freetype/FTL.TXT" "$gen/FreeType-FTL.txt"
elif [ "$status" = 3 ]; then
  echo "web build: the page is built without FreeType and draws no outlines"
  rm -f "$gen/FreeType-FTL.txt"
  if [ "${CI:-}" = true ]; then echo "CI=true: a page without FreeType is a failure" >&2; exit 1; fi
else
  echo "web build: building FreeType failed" >&2
  exit 1
fi

# The converter's library as CMake lists it: every target_sources(kelmu_core
# block of include/ and of each folder of src/ but the preview companion's,
# read from them so that a source or a folder added there is built here too.
# Of the outline drawing's two sides, CMake takes the one that includes
# FreeType where it is found, and the stand-in (no_freetype*.cpp) where not.
sources=()
for list in "$root/include/CMakeLists.txt" "$root"/src/*/CMakeLists.txt; do
  dir=$(dirname "$list")
  [ "$(basename "$dir")" = preview ] && continue
  while read -r file; do
    if [ ${#freetype_lib[@]} -gt 0 ]; then
      [[ "$(basename "$file")" == no_freetype* ]] && continue
    elif grep -q '^#include <ft2build\.h>' "$dir/$file"; then
      continue
    fi
    sources+=("$(realpath -m --relative-to="$root" "$dir/$file")")
  done < <(sed -n '/target_sources(kelmu_core/,/)/p' "$list" | grep -o '[A-Za-z0-9_./]*\.cpp')
done
if [ ${#sources[@]} -lt 20 ]; then echo "web build: cannot read the library's sources from the CMake lists" >&2; exit 1; fi
sources+=(web/src/web_entry.cpp)
cxx_flags=(-std=c++20 -O2 -fwasm-exceptions -Wall -Wextra -DKELMU_HAVE_ZLIB=1 "${freetype_flags[@]}"
           -I"$root/include" -I"$root/src" -I"$zlib_dir")
# Objects of other flags (a build that had no FreeType) are made again.
if [ "$(cat "$build/cxx_flags" 2>/dev/null)" != "${cxx_flags[*]}" ]; then
  find "$build" -maxdepth 1 -name '*.o' ! -name 'zlib_*' -delete
  echo "${cxx_flags[*]}" >"$build/cxx_flags"
fi
objects=()
for source in "${sources[@]}"; do
  obj=$build/$(echo "${source%.cpp}" | tr / _).o
  if [ ! -f "$obj" ] || [ "$root/$source" -nt "$obj" ] || [ -n "$(find "$root/include" "$root/src" -name '*.h' -newer "$obj" | head -1)" ]; then
    em++ "${cxx_flags[@]}" -c "$root/$source" -o "$obj" &
    # Two at a time: the machine is shared.
    while [ "$(jobs -r | wc -l)" -ge 2 ]; do wait -n; done
  fi
  objects+=("$obj")
done
wait

exports='["_kelmu_count_strikes","_kelmu_convert","_kelmu_convert_run","_kelmu_file_count","_kelmu_file_name","_kelmu_file_bytes","_kelmu_file_size","_kelmu_file_width_max","_kelmu_file_no_glyph_count","_kelmu_file_no_glyph_cells","_kelmu_cell_size","_kelmu_cell_columns","_kelmu_cell_rows","_kelmu_cell_header_bytes","_kelmu_a_file_cells","_kelmu_jis_grid_side","_kelmu_release_files","_malloc","_free"]'
# The worker and node load it; node only for the check of its files.
em++ -O2 -fwasm-exceptions "${objects[@]}" "${zlib_objects[@]}" "${freetype_lib[@]}" -o "$gen/ttf2kelmu.js" \
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sMODULARIZE=1 -sEXPORT_NAME=createKelmu \
  -sENVIRONMENT=worker,node -sEXIT_RUNTIME=0 -sFILESYSTEM=1 \
  -sEXPORTED_FUNCTIONS="$exports" -sEXPORTED_RUNTIME_METHODS='["UTF8ToString","HEAPU8"]'

# fflate from npm, into the page; node_modules and gen/ are not committed.
if [ ! -f "$root/web/node_modules/fflate/package.json" ] || [ "$root/web/package-lock.json" -nt "$root/web/node_modules/fflate/package.json" ]; then
  (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
fi
cp "$root/web/node_modules/fflate/umd/index.js" "$gen/fflate.js"
ls -l "$gen"
