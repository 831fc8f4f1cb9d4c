#!/usr/bin/env bash
# The converter built without zlib's development files, as the README's first
# command builds it on a machine with the C++ toolchain alone: it converts
# the sample font to the same lines and files as the full build, refuses a
# gzip-compressed font saying what it lacks, and kelmu2png is left out.
#
#   tools/ci/no_zlib.sh FULL_BUILD_DIR [NO_ZLIB_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
full=$(cd "$1" && pwd)
build=${2:-$root/build-nozlib}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
if ! grep -q "zlib's development files not found" "$build.configure.log"; then
  echo "no-zlib build: cmake did not say that zlib is missing" >&2; exit 1
fi
cmake --build "$build" -j "$jobs" >/dev/null
if [ -e "$build/kelmu2png" ]; then echo "no-zlib build: kelmu2png was built" >&2; exit 1; fi
if readelf -d "$build/ttf2kelmu" | grep -q 'libz\.so'; then echo "no-zlib build: ttf2kelmu links zlib" >&2; exit 1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/bare" "$work/gz"
(cd "$work/full" && "$full/ttf2kelmu" "$root/examples/sample.ttf" >out)
(cd "$work/bare" && "$build/ttf2kelmu" "$root/examples/sample.ttf" >out)
diff -r "$work/full" "$work/bare"
gzip -c "$root/examples/sample.ttf" >"$work/gz/sample.ttf.gz"
status=0
(cd "$work/gz" && "$build/ttf2kelmu" sample.ttf.gz >out 2>err) || status=$?
expected_err="  Error: this build reads no gzip-compressed fonts (built without zlib; install zlib1g-dev and build again)"
if [ "$status" != 1 ] || [ "$(cat "$work/gz/out")" != "  gzip-compressed file" ] || [ "$(cat "$work/gz/err")" != "$expected_err" ]; then
  echo "no-zlib build: a gzip font gave status $status, out '$(cat "$work/gz/out")', err '$(cat "$work/gz/err")'" >&2
  exit 1
fi
if [ "$(ls "$work/gz")" != "$(printf 'err\nout\nsample.ttf.gz')" ]; then echo "no-zlib build: a refused gzip font left files" >&2; exit 1; fi
echo "no-zlib build: the sample font converts as with zlib, a gzip font is refused: $(cat "$work/gz/err")"
