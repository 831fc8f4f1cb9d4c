#!/usr/bin/env bash
# Makes the release packages with CPack and checks what is in them, after
# the Linux build and the Windows leg:
#
#   tools/ci/packages.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# The .deb is unpacked with dpkg-deb: its ttf2kelmu converts
# examples/sample.ttf and its kelmu2png draws every file that gives, and each
# file must be byte for byte what the build's own programs write; its Depends
# must name the package of the libpng that kelmu2png was linked against. The
# zip must hold ttf2kelmu.exe, the README, the licence and the manual page as
# text.
#
# A package that cannot be made here (no dpkg-shlibdeps, no kelmu2png, no
# Windows build) is skipped, which with CI=true is a failure.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 LINUX_BUILD_DIR WINDOWS_BUILD_DIR" >&2
  exit 2
fi
linux_build=$(cd "$1" && pwd)
win_build=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
sample=$root/examples/sample.ttf
started=$SECONDS

work=$(mktemp -d "${TMPDIR:-/tmp}/kelmu-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "packages: $1" >&2
  exit 1
}

skipped() {
  echo "packages: $1 skipped: $2"
  if [ "${CI:-}" = true ]; then echo "CI=true: a skipped package is a failure" >&2; exit 1; fi
}

# Runs cpack with one generator in a build directory; prints the one package made.
make_package() {  # generator, build dir, output dir
  if ! (cd "$2" && cpack -G "$1" -B "$3") >"$3.log" 2>&1; then
    cat "$3.log" >&2
    fail "cpack -G $1 failed in $2"
  fi
  local made
  made=$(find "$3" -maxdepth 1 -type f -name "*.${1,,}")
  [ "$(wc -l <<<"$made")" = 1 ] && [ -n "$made" ] || fail "cpack -G $1 made no single package: $made"
  echo "$made"
}

# The same files under the same names, byte for byte.
same_files() {  # label, expected dir, got dir
  diff <(cd "$2" && find . -type f | sort) <(cd "$3" && find . -type f | sort) >&2 ||
    fail "$1: the file names differ"
  local file
  while IFS= read -r file; do
    cmp "$2/$file" "$3/$file" >&2 || fail "$1: $file differs"
  done < <(cd "$2" && find . -type f)
}

check_deb() {
  local tool
  for tool in cpack dpkg-deb dpkg-shlibdeps dpkg ldd; do
    if ! command -v "$tool" >/dev/null 2>&1; then skipped ".deb" "no $tool (dpkg-dev)"; return; fi
  done
  if [ ! -x "$linux_build/kelmu2png" ]; then
    skipped ".deb" "kelmu2png is not built in $linux_build (libpng missing)"
    return
  fi

  local deb unpacked
  deb=$(make_package DEB "$linux_build" "$work/deb")
  unpacked=$work/deb-root
  dpkg-deb -x "$deb" "$unpacked"
  echo "$(basename "$deb"):"
  (cd "$unpacked" && find . -type f | sed 's|^\./|  /|' | sort)

  local member
  for member in usr/bin/ttf2kelmu usr/bin/kelmu2png usr/share/man/man1/ttf2kelmu.1 \
                usr/share/man/man1/kelmu2png.1 usr/share/doc/ttf2kelmu/README.md \
                usr/share/doc/ttf2kelmu/LICENSE; do
    [ -f "$unpacked/$member" ] || fail "the .deb has no /$member"
  done
  for member in bin/ttf2kelmu bin/kelmu2png; do
    [ -x "$unpacked/usr/$member" ] || fail "/usr/$member in the .deb is not executable"
  done
  cmp "$root/man/ttf2kelmu.1" "$unpacked/usr/share/man/man1/ttf2kelmu.1"
  cmp "$root/man/kelmu2png.1" "$unpacked/usr/share/man/man1/kelmu2png.1"
  cmp "$root/README.md" "$unpacked/usr/share/doc/ttf2kelmu/README.md"
  cmp "$root/LICENSE" "$unpacked/usr/share/doc/ttf2kelmu/LICENSE"

  local png_lib png_pkg depends
  png_lib=$(ldd "$linux_build/kelmu2png" | awk '$1 ~ /^libpng/ { print $3 }')
  [ -n "$png_lib" ] || fail "kelmu2png links no libpng"
  png_pkg=$(dpkg -S "$(readlink -f "$png_lib")" | sed -n '1s/:.*//p')
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -Eq "(^|, )$png_pkg( |,|$)" <<<"$depends" ||
    fail "Depends ($depends) does not name $png_pkg, the package of $png_lib"
  echo "Depends: $depends"

  # Both programs of the package against the build's, on the sample font.
  local kind dir
  for kind in build deb; do
    dir=$work/sample-$kind
    mkdir "$dir"
    if [ "$kind" = build ]; then
      set -- "$linux_build/ttf2kelmu" "$linux_build/kelmu2png"
    else
      set -- "$unpacked/usr/bin/ttf2kelmu" "$unpacked/usr/bin/kelmu2png"
    fi
    (cd "$dir" && "$1" "$sample" >"$work/$kind.out" 2>&1) || fail "$kind ttf2kelmu failed: $(cat "$work/$kind.out")"
    for bin in "$dir"/*.bin; do
      [ -f "$bin" ] || fail "$kind ttf2kelmu wrote no file"
      "$2" "$bin" >>"$work/$kind.out" 2>&1 || fail "$kind kelmu2png failed on $bin: $(cat "$work/$kind.out")"
    done
    sed -i "s|$dir/||" "$work/$kind.out"
  done
  cmp "$work/build.out" "$work/deb.out" || fail "the packaged programs print other lines than the build's"
  same_files "the .deb's programs" "$work/sample-build" "$work/sample-deb"
  echo "sample font through the .deb: $(find "$work/sample-deb" -name '*.bin' | wc -l) cell files and" \
    "$(find "$work/sample-deb" -name '*.png' | wc -l) images, the same as the build's"
}

check_zip() {
  if [ ! -f "$win_build/ttf2kelmu.exe" ]; then
    skipped "zip" "no $win_build/ttf2kelmu.exe (the Windows leg builds it)"
    return
  fi
  local zip top listing
  zip=$(make_package ZIP "$win_build" "$work/zip")
  top=$(basename "$zip" .zip)
  listing=$(cd "$work/zip" && cmake -E tar tf "$zip")
  echo "$(basename "$zip"):"
  sed 's/^/  /' <<<"$listing"

  local member
  for member in ttf2kelmu.exe README.md LICENSE ttf2kelmu.txt; do
    grep -qx "$top/$member" <<<"$listing" || fail "the zip has no $top/$member"
  done
  mkdir "$work/unzipped"
  (cd "$work/unzipped" && cmake -E tar xf "$zip")
  local got=$work/unzipped/$top
  cmp "$root/README.md" "$got/README.md"
  cmp "$root/LICENSE" "$got/LICENSE"
  [ "$(head -c 2 "$got/ttf2kelmu.exe")" = MZ ] || fail "ttf2kelmu.exe in the zip is no Windows program"
  # Notepad's text: DOS line ends throughout, the page's sections present.
  grep -q $'^TTF2KELMU(1) .*\r$' "$got/ttf2kelmu.txt" || fail "ttf2kelmu.txt has no page header"
  [ "$(grep -cv $'\r$' "$got/ttf2kelmu.txt")" = 0 ] || fail "ttf2kelmu.txt has lines without CR LF"
  for section in NAME SYNOPSIS DESCRIPTION DIAGNOSTICS; do
    grep -q "^$section"$'\r$' "$got/ttf2kelmu.txt" || fail "ttf2kelmu.txt has no $section section"
  done
}

check_deb
check_zip
echo "packages checked in $(( SECONDS - started )) s"
