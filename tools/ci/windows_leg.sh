#!/usr/bin/env bash
# The 32-bit Windows leg of CI, run after the Linux build and its tests:
#
#   tools/ci/windows_leg.sh LINUX_BUILD_DIR
#
# Cross-builds ttf2kelmu.exe and kelmu2png.exe with mingw-w64 (zlib linked in
# from libz-mingw-w64-dev's libz.a, FreeType built on it from Debian's source by
# tools/build_freetype.sh and kept in the build directory between runs;
# where that source cannot be had, the exe draws no outlines, which with
# CI=true is a failure), checks that they import only system
# DLLs, runs the end-to-end tests against ttf2kelmu.exe under wine and against
# the Linux binary natively, and requires both runs to leave the same files;
# then converts examples/sample.ttf, the seeds' X11 and FONTX2 fonts and
# Debian's k12 (as PCF, and Unicode-coded FONTX2 made from it) with both
# builds, draws every file with both kelmu2png builds, and requires the same
# lines and the same bytes; so do IPAGothic at -s 12 (with each hinting),
# the Misaki fonts at -s 8 and a CFF font of fonts-mplus at -s 12, where the
# converter draws outlines.
#
# As root it installs what is missing from Debian's packages (wine32 needs the
# i386 architecture). Not root and something missing: the leg is skipped, which
# with CI=true is a failure.
#
# Environment: KELMU_WIN_BUILD (the .exe's build directory, default
# build-win in the source tree); KELMU_JOBS (parallel build jobs, default
# the number of cores); KELMU_WINE_SKIP (GoogleTest patterns joined
# by ':' of end-to-end tests left out of both runs, for tests that rest on
# Linux devices wine cannot mimic); CI.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 LINUX_BUILD_DIR" >&2
  exit 2
fi
linux_build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
win_build=${KELMU_WIN_BUILD:-$root/build-win}
filter='*EndToEnd*'
if [ -n "${KELMU_WINE_SKIP:-}" ]; then filter="$filter-$KELMU_WINE_SKIP"; fi
started=$SECONDS

linux_exe=$linux_build/ttf2kelmu
linux_png=$linux_build/kelmu2png
tests=$linux_build/tests/kelmu_tests
for f in "$linux_exe" "$linux_png" "$tests"; do
  if [ ! -x "$f" ]; then echo "windows leg: $f is missing: build and test on Linux first" >&2; exit 1; fi
done

skip() {
  echo "windows leg skipped: $1"
  if [ "${CI:-}" = true ]; then echo "CI=true: a skipped Windows leg is a failure"; exit 1; fi
  exit 0
}

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
missing=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-i686-posix)
command -v i686-w64-mingw32-objdump >/dev/null 2>&1 || missing+=(binutils-mingw-w64-i686)
have_pkg libz-mingw-w64-dev || missing+=(libz-mingw-w64-dev)
command -v wine >/dev/null 2>&1 || missing+=(wine)
# A wine without its 32-bit half starts a 32-bit exe as a silent no-op.
have_pkg wine32:i386 || missing+=(wine32:i386)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
. "$root/tools/test_deps.sh"
k12=/usr/share/fonts/X11/misc/k12.pcf.gz
system_file_check "$k12" || missing+=("$(system_file_package "$k12")")
# FreeType's source is unpacked with dpkg-source; the outline fonts compared.
command -v dpkg-source >/dev/null 2>&1 || missing+=(dpkg-dev)
ipagothic=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
misaki_fonts=(/usr/share/fonts/truetype/misaki/misaki_gothic.ttf /usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf
              /usr/share/fonts/truetype/misaki/misaki_mincho.ttf)
mplus=/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf
for f in "$ipagothic" "${misaki_fonts[@]}" "$mplus"; do
  system_file_check "$f" || missing+=("$(system_file_package "$f")")
done

install_seconds=0
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then skip "not root, cannot install ${missing[*]}"; fi
  if ! command -v apt-get >/dev/null 2>&1; then skip "no apt-get to install ${missing[*]}"; fi
  install_start=$SECONDS
  echo "windows leg: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
  if ! { apt-get update -qq && apt-get install -y -qq "${missing[@]}"; } >"${TMPDIR:-/tmp}/kelmu-windows-apt.log" 2>&1; then
    cat "${TMPDIR:-/tmp}/kelmu-windows-apt.log" >&2
    echo "windows leg: installing ${missing[*]} failed" >&2
    exit 1
  fi
  install_seconds=$(( SECONDS - install_start ))
  echo "windows leg: installed in ${install_seconds} s"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmu-windows-leg.XXXXXX")
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
# No Mono or Gecko download prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree=;mshtml="
wine_started=false
cleanup() {
  if $wine_started; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== FreeType for the exe"
freetype_start=$SECONDS
# Empty, the cache forgets an earlier run's FreeType.
freetype_prefix=
status=0
KELMU_JOBS=${KELMU_JOBS:-$(nproc)} bash "$root/tools/build_freetype.sh" "$win_build/freetype" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" >"$work/freetype.out" || status=$?
sed '$d' "$work/freetype.out"
if [ "$status" = 0 ]; then
  freetype_prefix=$(tail -n 1 "$work/freetype.out")
elif [ "$status" = 3 ]; then
  echo "windows leg: the exe is built without FreeType and draws no outlines"
  if [ "${CI:-}" = true ]; then echo "CI=true: a Windows build without FreeType is a failure" >&2; exit 1; fi
else
  echo "windows leg: building FreeType failed" >&2
  exit 1
fi
freetype_seconds=$(( SECONDS - freetype_start ))

echo "== cross build into $win_build"
build_start=$SECONDS
cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
  -DBUILD_TESTING=OFF -DKELMU_FREETYPE_PREFIX="$freetype_prefix" >/dev/null
# Only the two programs: the other targets are Linux tools.
cmake --build "$win_build" -j "${KELMU_JOBS:-$(nproc)}" --target ttf2kelmu kelmu2png >/dev/null
build_seconds=$(( SECONDS - build_start ))
exe=$win_build/ttf2kelmu.exe
png_exe=$win_build/kelmu2png.exe

for program in "$exe" "$png_exe"; do
  dlls=$(i686-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -uf)
  foreign=$(grep -viE '^(kernel32|msvcrt|ucrtbase|user32|advapi32|shell32|ws2_32|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
  if [ -n "$foreign" ]; then
    echo "windows leg: $program needs DLLs that Windows does not have:" "$(tr '\n' ' ' <<<"$foreign")" >&2
    exit 1
  fi
  echo "$program ($(i686-w64-mingw32-objdump -f "$program" | sed -n 's/.*file format //p')) imports: $(tr '\n' ' ' <<<"$dlls")"
done

echo "== wine"
mkdir -p "$WINEPREFIX"
wineserver -p
wine_started=true
if ! timeout 300 wineboot --init >"$work/wineboot.log" 2>&1; then
  cat "$work/wineboot.log" >&2
  echo "windows leg: wineboot failed or took longer than 300 s" >&2
  exit 1
fi
usage=$'ttf2kelmu version 1.0 - Convert embedded bitmap data of TrueType font to kelmu font\nusage:  ttf2kelmu file.ttf'
status=0
(cd "$work" && wine "$exe" >"$work/usage.out" 2>"$work/usage.err") || status=$?
if [ "$status" != 1 ] || [ "$(tr -d '\r' <"$work/usage.err")" != "$usage" ] || [ -s "$work/usage.out" ]; then
  echo "windows leg: wine does not run the 32-bit exe (status $status, expected 1 and the usage text;" \
    "a wine without wine32 runs it as a silent no-op):" >&2
  cat "$work/usage.err" >&2
  exit 1
fi
echo "$(wine --version) runs the 32-bit exe"

# Prints the counts of a GoogleTest log: ran, passed, skipped.
test_counts() {
  local ran passed skipped
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$1")
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$1")
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}, listed below:/\1/p' "$1")
  echo "${ran:-0} ${passed:-0} ${skipped:-0}"
}

run_end_to_end() {  # label, record dir, log, then the environment for the run
  local label=$1 record=$2 log=$3
  shift 3
  local status=0
  env "$@" KELMU_RECORD_DIR="$record" "$tests" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
  read -r ran passed skipped < <(test_counts "$log")
  echo "$label: $ran end-to-end tests, $passed passed, $skipped skipped"
  if [ "$status" != 0 ] || [ "$ran" = 0 ]; then
    grep -E '^\[  FAILED  \]' "$log" >&2 || tail -n 40 "$log" >&2
    return 1
  fi
}

echo "== end-to-end tests ($filter)"
tests_failed=false
run_end_to_end "under wine" "$work/record-windows" "$work/windows.log" \
  TTF2KELMU_EXE="$exe" TTF2KELMU_RUNNER=wine || tests_failed=true
read -r _ win_passed win_skipped < <(test_counts "$work/windows.log")
run_end_to_end "natively" "$work/record-linux" "$work/linux.log" \
  TTF2KELMU_EXE="$linux_exe" TTF2KELMU_RUNNER= || tests_failed=true
if $tests_failed; then echo "windows leg: end-to-end tests failed" >&2; exit 1; fi

mkdir -p "$work/record-linux" "$work/record-windows"
runs=$(find "$work/record-linux" -mindepth 1 -maxdepth 1 -type d | wc -l)
files=$(find "$work/record-linux" -type f | wc -l)
if ! diff -r "$work/record-linux" "$work/record-windows" >"$work/record.diff"; then
  head -n 40 "$work/record.diff" >&2
  echo "windows leg: the two builds left different files" >&2
  exit 1
fi
echo "the runs' directories are the same: $runs runs, $files files"

sample=$root/examples/sample.ttf
echo "== sample font"
mkdir "$work/sample-linux" "$work/sample-windows"
cp "$sample" "$work/sample-linux/sample.ttf"
cp "$sample" "$work/sample-windows/sample.ttf"
status_l=0
status_w=0
(cd "$work/sample-linux" && "$linux_exe" sample.ttf >../sample-linux.out 2>../sample-linux.err) || status_l=$?
(cd "$work/sample-windows" && wine "$exe" sample.ttf >../sample-windows.out 2>../sample-windows.err) || status_w=$?
if [ "$status_l" != 0 ] || [ "$status_w" != 0 ]; then
  cat "$work/sample-linux.err" "$work/sample-windows.err" >&2
  echo "windows leg: converting the sample font failed (Linux $status_l, Windows $status_w)" >&2
  exit 1
fi
if ! diff <(cat "$work/sample-linux.out") <(tr -d '\r' <"$work/sample-windows.out") >&2; then
  echo "windows leg: the two builds print different lines for the sample font" >&2
  exit 1
fi
if ! diff -r "$work/sample-linux" "$work/sample-windows" >&2; then
  echo "windows leg: the two builds write different files for the sample font" >&2
  exit 1
fi
sample_files=$(find "$work/sample-linux" -type f -name '*.bin' | wc -l)
if [ "$sample_files" = 0 ]; then echo "windows leg: the sample font gave no files" >&2; exit 1; fi
echo "sample font: $sample_files files, byte for byte the same"

# Converts each font with both builds in a folder of its own, the options
# of convert_options before it, and requires the same lines and the same
# files.
convert_options=()
convert_on_both() {
  local font name dir status_l status_w
  for font in "$@"; do
    name=$(basename "$font")
    dir=$name${convert_options[*]+$(tr -c 'A-Za-z0-9\n' _ <<<"${convert_options[*]}")}
    mkdir "$work/font-linux-$dir" "$work/font-windows-$dir"
    cp "$font" "$work/font-linux-$dir/"
    cp "$font" "$work/font-windows-$dir/"
    status_l=0
    status_w=0
    (cd "$work/font-linux-$dir" && "$linux_exe" "${convert_options[@]}" "$name" >../font-linux.out 2>&1) || status_l=$?
    (cd "$work/font-windows-$dir" && wine "$exe" "${convert_options[@]}" "$name" >../font-windows.out 2>&1) || status_w=$?
    if [ "$status_l" != 0 ] || [ "$status_w" != 0 ]; then
      cat "$work/font-linux.out" "$work/font-windows.out" >&2
      echo "windows leg: converting ${convert_options[*]} $name failed (Linux $status_l, Windows $status_w)" >&2
      exit 1
    fi
    if ! diff <(cat "$work/font-linux.out") <(tr -d '\r' <"$work/font-windows.out") >&2 ||
       ! diff -r "$work/font-linux-$dir" "$work/font-windows-$dir" >&2; then
      echo "windows leg: the two builds differ on ${convert_options[*]} $name" >&2
      exit 1
    fi
  done
}

# X11 fonts in each form: BDF, PCF and their gzip files, from the seeds the
# Linux build makes, and Debian's k12.
echo "== X11 fonts"
x11_fonts=()
"$linux_build/fuzz/make_seeds" "$work/seeds" >/dev/null
for f in "$work"/seeds/x11-*; do x11_fonts+=("$f"); done
x11_fonts+=("$k12")
if [ ${#x11_fonts[@]} -lt 10 ]; then echo "windows leg: only ${#x11_fonts[@]} X11 fonts to convert" >&2; exit 1; fi
convert_on_both "${x11_fonts[@]}"
echo "X11 fonts: ${#x11_fonts[@]} fonts (BDF, PCF and gzip), lines and files byte for byte the same"

# FONTX2 fonts in each form, from the same seeds, and k12 Unicode-coded
# with its block count overflowed where python3 and pcf2bdf can make it.
echo "== FONTX2 fonts"
fontx_fonts=()
for f in "$work"/seeds/fontx-*; do fontx_fonts+=("$f"); done
if command -v python3 >/dev/null 2>&1 && command -v pcf2bdf >/dev/null 2>&1; then
  python3 "$root/tools/make_fontx.py" "$k12" "$work/k12-unicode.fnt" --codes unicode >/dev/null
  fontx_fonts+=("$work/k12-unicode.fnt")
fi
if [ ${#fontx_fonts[@]} -lt 8 ]; then echo "windows leg: only ${#fontx_fonts[@]} FONTX2 fonts to convert" >&2; exit 1; fi
convert_on_both "${fontx_fonts[@]}"
echo "FONTX2 fonts: ${#fontx_fonts[@]} fonts (single-byte, Shift_JIS, Unicode, overflowed, padded, gzip, tall," \
  "wide, k12 where made), lines and files byte for byte the same"

# Outline fonts drawn by both builds' FreeType: IPAGothic at 12 pixels and
# the Misaki fonts at 8, by --version's second line "FreeType X.Y.Z" (a
# converter older than outline drawing has no such line).
echo "== outline fonts"
engine_l=$("$linux_exe" --version | sed -n 2p)
engine_w=$(cd "$work" && wine "$exe" --version | tr -d '\r' | sed -n 2p)
outline_note=
case "$engine_l" in
  "FreeType "*)
    if [ "$engine_w" = "built without FreeType" ]; then
      # Said when FreeType was built, and failed there with CI=true.
      outline_note="not compared: the exe is $engine_w"
    elif [ "$engine_w" != "$engine_l" ]; then
      echo "windows leg: the Linux build draws with $engine_l, the exe's --version says \"$engine_w\"" >&2
      exit 1
    fi ;;
  "built without FreeType")
    outline_note="not compared: the Linux build is $engine_l"
    if [ "${CI:-}" = true ]; then echo "CI=true: outline fonts $outline_note" >&2; exit 1; fi ;;
  *) outline_note="not compared: this converter draws no outlines yet" ;;
esac
if [ -z "$outline_note" ]; then
  before=$(find "$work" -path "$work/font-linux-*" -name '*.bin' | wc -l)
  convert_options=(-s 12)
  convert_on_both "$ipagothic"
  convert_options=(-s 8)
  convert_on_both "${misaki_fonts[@]}"
  # FreeType's other ways of drawing: the auto-hinter, no hinting, and
  # CFF outlines through their own driver and hinter.
  convert_options=(-s 12 --hinting auto)
  convert_on_both "$ipagothic"
  convert_options=(-s 12 --hinting none)
  convert_on_both "$ipagothic"
  convert_options=(-s 12)
  convert_on_both "$mplus"
  convert_options=()
  outline_files=$(( $(find "$work" -path "$work/font-linux-*" -name '*.bin' | wc -l) - before ))
  # An A and a J file for each of the seven runs.
  if [ "$outline_files" -lt 14 ]; then echo "windows leg: the outline fonts gave only $outline_files files" >&2; exit 1; fi
  outline_note="IPAGothic -s 12 (each --hinting), ${#misaki_fonts[@]} Misaki fonts -s 8 and Mplus1 (CFF) -s 12"
  outline_note+=" with $engine_l: $outline_files files, lines and files byte for byte the same"
fi
echo "outline fonts: $outline_note"

# Every cell file drawn by each kelmu2png, in one run for all of them.
status_l=0
status_w=0
(cd "$work/sample-linux" && "$linux_png" *.bin >../png-linux.out 2>../png-linux.err) || status_l=$?
(cd "$work/sample-windows" && wine "$png_exe" *.bin >../png-windows.out 2>../png-windows.err) || status_w=$?
if [ "$status_l" != 0 ] || [ "$status_w" != 0 ]; then
  cat "$work/png-linux.err" "$work/png-windows.err" >&2
  echo "windows leg: drawing the sample files failed (Linux $status_l, Windows $status_w)" >&2
  exit 1
fi
if ! diff <(cat "$work/png-linux.out") <(tr -d '\r' <"$work/png-windows.out") >&2; then
  echo "windows leg: the two kelmu2png builds print different lines" >&2
  exit 1
fi
if ! diff -r "$work/sample-linux" "$work/sample-windows" >&2; then
  echo "windows leg: the two kelmu2png builds draw different images" >&2
  exit 1
fi
sample_images=$(find "$work/sample-linux" -type f -name '*.png' | wc -l)
if [ "$sample_images" != "$sample_files" ]; then
  echo "windows leg: $sample_images images for $sample_files files" >&2
  exit 1
fi
echo "sample images: $sample_images PNG files, byte for byte the same"

wineserver -k 2>/dev/null || true
wine_started=false
echo "windows leg passed: $win_passed end-to-end tests under wine ($win_skipped skipped)," \
  "$runs runs and $files files identical to Linux, $sample_files sample files and" \
  "$sample_images images identical;" \
  "outline fonts $outline_note;" \
  "install ${install_seconds} s, FreeType ${freetype_seconds} s, build ${build_seconds} s, leg $(( SECONDS - started )) s"
