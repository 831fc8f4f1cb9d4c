#!/bin/sh
# Debian's Misaki fonts (fonts-misaki) draw each pixel of their 8-pixel
# design as a square of their outlines: -s 8 must give files byte for byte
# those the fonts' own 8-pixel strike gives, with the same lines.
#
#   misaki_identity.sh TTF2KELMU FONT_ROOT
set -u
tool=$1
root=$2
fonts="truetype/misaki/misaki_gothic.ttf truetype/misaki/misaki_gothic_2nd.ttf truetype/misaki/misaki_mincho.ttf"
# The fonts by their rows in the table of system files.
. "$(dirname "$0")/../../tools/test_deps.sh"
for f in $fonts; do
  if ! system_file_check "$root/$f"; then
    echo "skipped: $system_file_missing"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for f in $fonts; do
  rm -rf "$work/strike" "$work/drawn"
  mkdir "$work/strike" "$work/drawn"
  (cd "$work/strike" && "$tool" "$root/$f" >lines 2>&1) || { echo "$f: the strike's run failed"; cat "$work/strike/lines"; status=1; continue; }
  (cd "$work/drawn" && "$tool" -s 8 "$root/$f" >lines 2>&1) || { echo "$f: -s 8 failed"; cat "$work/drawn/lines"; status=1; continue; }
  if [ "$(ls "$work/strike" | wc -l)" -ne 3 ]; then echo "$f: the strike's run wrote $(ls "$work/strike")"; status=1; fi
  if diff -r "$work/strike" "$work/drawn" >/dev/null; then
    echo "$f: -s 8 gives the 8-pixel strike's files and lines: $(ls "$work/drawn" | grep -v '^lines$' | tr '\n' ' ')"
  else
    echo "$f: -s 8 differs from the 8-pixel strike"
    diff -r "$work/strike" "$work/drawn"
    status=1
  fi
done
exit $status
