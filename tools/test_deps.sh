# What the tests need from Debian: the packages of programs and libraries,
# and the table of the system files the tests read. Sourced (POSIX sh) by
# tools/run_tests.sh, which installs all of it, and by the shell tests;
# CMake reads the table into the C++ tests' support (tests/support/system_file.h).
#
# "a|b" stands for the first of the names that the archive has.

# Without these nothing can be built or tested.
build_packages="cmake g++ libgtest-dev libbenchmark-dev zlib1g-dev"

# Programs and libraries the tests run or link.
test_packages=
test_package() { test_packages="$test_packages $*"; }
test_package libfreetype-dev                        # the comparison with FreeType
test_package pngcheck                               # a decoder of kelmu2png's images other than the tests' own
test_package lintian                                # the .deb's lint
test_package clang "libclang-rt-dev|libclang-rt-14-dev"  # the fuzz run
test_package groff-base                             # the manual pages' lint
test_package dpkg-dev                               # the .deb's library dependencies
test_package xfonts-utils pcf2bdf                   # the X11 front end against FreeType (fonttosfnt, bdftopcf)
test_package otf2bdf                                # BDF fonts made of outline fonts
test_package python3                                # FONTX2 files derived from the X11 fonts (tools/make_fontx.py)

# Every system file a test, a CI step or a benchmark reads: its path and the
# Debian package that ships it, one row each. A test reading a file gets
# its skip message (and, with CI=true, its failure) from the file's row; a
# file without a row fails the test on every machine. The packages named here
# are installed by tools/run_tests.sh. X11/misc/encodings.dir is shipped by
# no package: xfonts-utils makes it when X11 fonts are installed.
system_files='
/usr/share/fonts/opentype/terminus/terminus-normal.otb        fonts-terminus-otb
/usr/share/fonts/opentype/terminus/terminus-bold.otb          fonts-terminus-otb
/usr/share/fonts/opentype/terminus/terminus-oblique.otb       fonts-terminus-otb
/usr/share/fonts/opentype/terminus/terminus-bold-oblique.otb  fonts-terminus-otb
/usr/share/fonts/truetype/arphic/uming.ttc                    fonts-arphic-uming
/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc                  fonts-wqy-zenhei
/usr/share/fonts/truetype/misaki/misaki_gothic.ttf            fonts-misaki
/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf        fonts-misaki
/usr/share/fonts/truetype/misaki/misaki_mincho.ttf            fonts-misaki
/usr/share/fonts/truetype/konatu/Konatu.ttf                   fonts-konatu
/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf             fonts-ipafont-gothic
/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf            fonts-mplus
/usr/share/fonts/X11/misc/k12.pcf.gz                          xfonts-a12k12
/usr/share/fonts/X11/misc/a12.pcf.gz                          xfonts-a12k12
/usr/share/fonts/X11/misc/shnmk12.pcf.gz                      xfonts-shinonome
/usr/share/fonts/X11/misc/shnmk14.pcf.gz                      xfonts-shinonome
/usr/share/fonts/X11/misc/shnmk16.pcf.gz                      xfonts-shinonome
/usr/share/fonts/X11/misc/shnm6x12a.pcf.gz                    xfonts-shinonome
/usr/share/fonts/X11/misc/shnm6x12r.pcf.gz                    xfonts-shinonome
/usr/share/fonts/X11/misc/shnm7x14r.pcf.gz                    xfonts-shinonome
/usr/share/fonts/X11/misc/mplus_j12r.pcf.gz                   xfonts-mplus
/usr/share/fonts/X11/misc/b12.pcf.gz                          xfonts-efont-unicode
/usr/share/fonts/X11/misc/b14.pcf.gz                          xfonts-efont-unicode
/usr/share/fonts/X11/misc/f14.pcf.gz                          xfonts-efont-unicode
/usr/share/fonts/X11/misc/cu-alt12.pcf.gz                     xfonts-base
/usr/share/fonts/X11/misc/12x13ja.pcf.gz                      xfonts-base
/usr/share/fonts/X11/misc/6x13-ISO8859-15.pcf.gz               xfonts-base
/usr/share/fonts/X11/misc/encodings.dir                       xfonts-utils
/usr/share/fonts/X11/encodings/encodings.dir                  xfonts-encodings
/usr/share/fonts/X11/encodings/large/jisx0201.1976-0.enc.gz   xfonts-encodings
/usr/share/fonts/X11/encodings/large/jisx0208.1990-0.enc.gz   xfonts-encodings
'

# The package of PATH's row in the table; a path without a row fails the
# script that asks, whether or not the file is there.
system_file_package() {
  _kelmu_package=$(printf '%s\n' "$system_files" | awk -v path="$1" '$1 == path { print $2; exit }')
  if [ -z "$_kelmu_package" ]; then
    echo "$1 is read by a test but has no row in the table of system files (tools/test_deps.sh): failing" >&2
    exit 1
  fi
  printf '%s\n' "$_kelmu_package"
}

# 0 when the file at PATH is there. Otherwise sets system_file_missing to
# "no PATH (Debian package P)" and returns 1: the caller skips, or with
# CI=true fails. A path without a row fails the script at once. Called
# directly, never in $(...), so that the failure ends the script.
system_file_check() {
  _kelmu_package=$(system_file_package "$1") || exit 1
  [ -f "$1" ] && return 0
  system_file_missing="no $1 (Debian package $_kelmu_package)"
  return 1
}

# The packages the table names, each once.
system_file_packages() {
  printf '%s\n' "$system_files" | awk 'NF == 2 && !seen[$2]++ { print $2 }'
}
