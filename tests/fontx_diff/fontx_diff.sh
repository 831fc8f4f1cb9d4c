#!/bin/sh
# FONTX2 files that tools/make_fontx.py derives from Debian's X11 fonts must
# convert to exactly the cells the X11 front end makes of the fonts
# themselves (fontx_diff.py). Skipped (77) when python3, pcf2bdf or the
# fonts are missing, unless CI=true, where that is a failure.
#
#   fontx_diff.sh TTF2KELMU MAKE_FONTX FONT_ROOT
set -u
if [ $# -ne 3 ]; then
    echo "usage: $0 TTF2KELMU MAKE_FONTX FONT_ROOT" >&2
    exit 2
fi
# The fonts by their rows in the table of system files.
. "$(dirname "$0")/../../tools/test_deps.sh"
missing=
command -v python3 >/dev/null 2>&1 || missing="$missing; no python3 (Debian package python3)"
command -v pcf2bdf >/dev/null 2>&1 || missing="$missing; no pcf2bdf (Debian package pcf2bdf)"
for font in k12 shnmk14 shnm7x14r; do
    system_file_check "$3/X11/misc/$font.pcf.gz" || missing="$missing; $system_file_missing"
done
if [ -n "$missing" ]; then
    echo "skipped: ${missing#; }"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
exec python3 "$(dirname "$0")/fontx_diff.py" "$@"
