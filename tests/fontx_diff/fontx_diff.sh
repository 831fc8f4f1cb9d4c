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
missing=
command -v python3 >/dev/null 2>&1 || missing="$missing python3"
command -v pcf2bdf >/dev/null 2>&1 || missing="$missing pcf2bdf"
for font in k12 shnmk14 shnm7x14r; do
    [ -f "$3/X11/misc/$font.pcf.gz" ] || missing="$missing $3/X11/misc/$font.pcf.gz"
done
if [ -n "$missing" ]; then
    echo "skipped: missing$missing (apt-get install python3 pcf2bdf xfonts-a12k12 xfonts-shinonome)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
exec python3 "$(dirname "$0")/fontx_diff.py" "$@"
