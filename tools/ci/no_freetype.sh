#!/usr/bin/env bash
# The converter built without FreeType's development files, as on a machine
# with the C++ toolchain alone: cmake says so in one line, the sample font
# converts to the same lines and files as the full build, -s is refused
# saying what the build lacks, --version says it, and the table tests of
# outline fonts give that build's answers.
#
#   tools/ci/no_freetype.sh FULL_BUILD_DIR [NO_FREETYPE_BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
full=$(cd "$1" && pwd)
build=${2:-$root/build-nofreetype}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

cmake -S "$root" -B "$build" -DBUILD_TESTING=ON -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log" >&2; exit 1; }
said=$(grep -c "FreeType's development files not found" "$build.configure.log" || true)
if [ "$said" != 1 ]; then echo "no-FreeType build: cmake said that FreeType is missing $said times, not once" >&2; exit 1; fi
cmake --build "$build" -j "$jobs" --target ttf2kelmu kelmu_tests >/dev/null
if readelf -d "$build/ttf2kelmu" | grep -q 'libfreetype'; then echo "no-FreeType build: ttf2kelmu links FreeType" >&2; exit 1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/full" "$work/bare" "$work/drawn"
(cd "$work/full" && "$full/ttf2kelmu" "$root/examples/sample.ttf" >out)
(cd "$work/bare" && "$build/ttf2kelmu" "$root/examples/sample.ttf" >out)
diff -r "$work/full" "$work/bare"

status=0
(cd "$work/drawn" && "$build/ttf2kelmu" -s 12 "$root/examples/sample.ttf" >out 2>err) || status=$?
expected_err="  Error: this build draws no outlines (built without FreeType; install libfreetype-dev and build again)"
if [ "$status" != 1 ] || [ -s "$work/drawn/out" ] || [ "$(cat "$work/drawn/err")" != "$expected_err" ]; then
  echo "no-FreeType build: -s gave status $status, out '$(cat "$work/drawn/out")', err '$(cat "$work/drawn/err")'" >&2
  exit 1
fi
if [ "$(ls "$work/drawn")" != "$(printf 'err\nout')" ]; then echo "no-FreeType build: -s left files" >&2; exit 1; fi
version=$("$build/ttf2kelmu" --version)
if [ "$version" != "$(printf 'ttf2kelmu 1.0\nbuilt without FreeType')" ]; then
  echo "no-FreeType build: --version said '$version'" >&2; exit 1
fi

# The outline rows, each with the answer of a build that draws none.
"$build/tests/kelmu_tests" --gtest_filter='Outline/*' --gtest_brief=1
echo "no-FreeType build: the sample font converts as with FreeType, -s is refused: $(cat "$work/drawn/err")"
