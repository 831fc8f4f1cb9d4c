#!/usr/bin/env bash
# Makes the release packages with CPack and checks what is in them, after
# the Linux build and the Windows leg:
#
#   tools/ci/packages.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# The .deb must pass lintian without an error or a warning (as root lintian is
# installed when missing). It is unpacked with dpkg-deb: its ttf2kelmu
# converts examples/sample.ttf and its kelmu2png draws every file that gives,
# and each file must be byte for byte what the build's own programs write; its
# Depends must name the package of the zlib that kelmu2png was linked
# against, and of the FreeType that ttf2kelmu was, where it was; its
# copyright file must carry the licence of LICENSE and credit FreeType, its
# changelog.gz the package's version, its gzipped manual pages the pages of
# man/. The zip must hold ttf2kelmu.exe and kelmu2png.exe, the README, the
# licence and both manual pages as text, and FreeType's licence where the
# exe was built with FreeType.
#
# A package or check that cannot be made here (no dpkg-shlibdeps, no lintian
# and not root, no kelmu2png, no Windows build) is skipped, which with CI=true
# is a failure.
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

# The package that ships a library as ldd names it. dpkg knows each file by
# the path its package gives, which with merged /usr may be the /lib one or
# the /usr/lib one, and a link's or its target's.
package_of() {  # path
  local real candidate
  real=$(readlink -f "$1")
  for candidate in "$1" "$real" "/usr${1#/usr}" "${1#/usr}" "/usr${real#/usr}" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
  done
  return 1
}

# lintian's errors and warnings fail the package; its notes are shown.
check_lintian() {  # deb
  if ! command -v lintian >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
      echo "packages: installing lintian"
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq lintian; } \
        >"$work/lintian-apt.log" 2>&1 || { cat "$work/lintian-apt.log" >&2; fail "installing lintian failed"; }
    else
      skipped "lintian" "no lintian, and not root to install it"
      return
    fi
  fi
  local status=0
  # lintian warns that it runs as root on stderr, which is no finding.
  lintian --fail-on error,warning --display-info "$1" >"$work/lintian.out" 2>"$work/lintian.err" || status=$?
  sed 's/^/  /' "$work/lintian.out"
  if [ "$status" != 0 ] || grep -q '^[EW]: ' "$work/lintian.out"; then
    cat "$work/lintian.err" >&2
    fail "lintian finds errors or warnings in $(basename "$1") (status $status)"
  fi
  echo "lintian $(lintian --version | sed 's/^Lintian v//'): no errors or warnings," \
    "$(grep -c '^[IPX]: ' "$work/lintian.out" || true) notes"
}

check_deb() {
  local tool
  for tool in cpack dpkg-deb dpkg-shlibdeps dpkg ldd; do
    if ! command -v "$tool" >/dev/null 2>&1; then skipped ".deb" "no $tool (dpkg-dev)"; return; fi
  done
  if [ ! -x "$linux_build/kelmu2png" ]; then
    skipped ".deb" "kelmu2png is not built in $linux_build (zlib missing)"
    return
  fi

  local deb unpacked
  deb=$(make_package DEB "$linux_build" "$work/deb")
  unpacked=$work/deb-root
  dpkg-deb -x "$deb" "$unpacked"
  echo "$(basename "$deb"):"
  (cd "$unpacked" && find . -type f | sed 's|^\./|  /|' | sort)

  check_lintian "$deb"

  local member doc=usr/share/doc/ttf2kelmu
  for member in usr/bin/ttf2kelmu usr/bin/kelmu2png usr/share/man/man1/ttf2kelmu.1.gz \
                usr/share/man/man1/kelmu2png.1.gz $doc/README.md $doc/DEVELOPING.md $doc/copyright $doc/changelog.gz; do
    [ -f "$unpacked/$member" ] || fail "the .deb has no /$member"
  done
  for member in bin/ttf2kelmu bin/kelmu2png; do
    [ -x "$unpacked/usr/$member" ] || fail "/usr/$member in the .deb is not executable"
  done
  for member in ttf2kelmu kelmu2png; do
    gzip -dc "$unpacked/usr/share/man/man1/$member.1.gz" | cmp - "$root/man/$member.1" ||
      fail "/usr/share/man/man1/$member.1.gz is not man/$member.1"
  done
  cmp "$root/README.md" "$unpacked/$doc/README.md"

  # The licence text of the copyright file, its paragraph's indent and
  # blank-line dots taken off, is LICENSE's from its first sentence on.
  local copyright=$unpacked/$doc/copyright
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
  diff <(awk '/^License: Expat$/ { n++; next } n == 2' "$copyright" | sed 's/^ //; s/^\.$//') \
       <(sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE") >&2 ||
    fail "the licence in the copyright file is not the one of LICENSE"
  local holder
  holder=$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")
  grep -qx "Copyright: $holder" "$copyright" || fail "the copyright file does not name $holder"
  # FreeType's credit: its makers and both of Debian's licences for it.
  local credit
  credit=$(sed -n '/^Comment: ttf2kelmu draws outline fonts with FreeType/,/^[^ ]/p' "$copyright" | tr '\n' ' ' | tr -s ' ')
  for words in "The FreeType Project" "FreeType License (FTL)" "GNU GPL, version 2 or later" libfreetype6; do
    grep -qF "$words" <<<"$credit" || fail "the copyright file's credit of FreeType does not say \"$words\""
  done

  local logged version
  logged=$(gzip -dc "$unpacked/$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
  version=$(dpkg-deb -f "$deb" Version)
  [ "$logged" = "$version" ] || fail "changelog.gz is of version $logged, the package of $version"

  local z_lib z_pkg depends
  z_lib=$(ldd "$linux_build/kelmu2png" | awk '$1 ~ /^libz\./ { print $3 }')
  [ -n "$z_lib" ] || fail "kelmu2png links no zlib"
  z_pkg=$(package_of "$z_lib") || fail "no package owns $z_lib"
  depends=$(dpkg-deb -f "$deb" Depends)
  grep -Eq "(^|, )$z_pkg( |,|$)" <<<"$depends" ||
    fail "Depends ($depends) does not name $z_pkg, the package of $z_lib"
  local ft_lib ft_pkg
  ft_lib=$(ldd "$linux_build/ttf2kelmu" | awk '$1 ~ /^libfreetype\./ { print $3 }')
  if [ -n "$ft_lib" ]; then
    ft_pkg=$(package_of "$ft_lib") || fail "no package owns $ft_lib"
    grep -Eq "(^|, )$ft_pkg( |,|$)" <<<"$depends" ||
      fail "Depends ($depends) does not name $ft_pkg, the package of $ft_lib"
  fi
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
  local program
  for program in ttf2kelmu kelmu2png; do
    if [ ! -f "$win_build/$program.exe" ]; then
      skipped "zip" "no $win_build/$program.exe (the Windows leg builds it)"
      return
    fi
  done
  local zip top listing
  zip=$(make_package ZIP "$win_build" "$work/zip")
  top=$(basename "$zip" .zip)
  listing=$(cd "$work/zip" && cmake -E tar tf "$zip")
  echo "$(basename "$zip"):"
  sed 's/^/  /' <<<"$listing"

  local member
  for member in ttf2kelmu.exe kelmu2png.exe README.md DEVELOPING.md LICENSE ttf2kelmu.txt kelmu2png.txt; do
    grep -qx "$top/$member" <<<"$listing" || fail "the zip has no $top/$member"
  done
  mkdir "$work/unzipped"
  (cd "$work/unzipped" && cmake -E tar xf "$zip")
  local got=$work/unzipped/$top
  cmp "$root/README.md" "$got/README.md"
  cmp "$root/LICENSE" "$got/LICENSE"
  # FreeType linked into the exe: its licence beside ours, as its source has it.
  local freetype
  freetype=$(sed -n 's/^KELMU_FREETYPE_PREFIX:PATH=//p' "$win_build/CMakeCache.txt")
  if [ -n "$freetype" ]; then
    cmp "$freetype/FTL.TXT" "$got/FreeType-FTL.TXT" || fail "the zip has no FreeType-FTL.TXT of the FreeType the exe was built with"
    grep -q 'The FreeType Project LICENSE' "$got/FreeType-FTL.TXT" || fail "FreeType-FTL.TXT is not FreeType's licence"
    echo "FreeType-FTL.TXT: the licence of the FreeType in ttf2kelmu.exe"
  elif grep -qx "$top/FreeType-FTL.TXT" <<<"$listing"; then
    fail "the zip has FreeType's licence, but the exe was built without FreeType"
  fi
  local program page
  for program in ttf2kelmu kelmu2png; do
    [ "$(head -c 2 "$got/$program.exe")" = MZ ] || fail "$program.exe in the zip is no Windows program"
    cmp "$win_build/$program.exe" "$got/$program.exe" >/dev/null 2>&1 &&
      fail "$program.exe in the zip is not stripped"
    # Notepad's text: DOS line ends throughout, the page's sections present.
    page=$got/$program.txt
    grep -q "^${program^^}(1) .*"$'\r$' "$page" || fail "$program.txt has no page header"
    [ "$(grep -cv $'\r$' "$page")" = 0 ] || fail "$program.txt has lines without CR LF"
    for section in NAME SYNOPSIS DESCRIPTION DIAGNOSTICS; do
      grep -q "^$section"$'\r$' "$page" || fail "$program.txt has no $section section"
    done
  done
}

check_deb
check_zip
echo "packages checked in $(( SECONDS - started )) s"
