#!/bin/sh
# pngcheck.sh TTF2KELMU KELMU2PNG FONT: converts FONT, draws every file at
# two scales and has pngcheck read each image. No pngcheck: skipped (77),
# with CI=true a failure.
set -eu
if ! command -v pngcheck >/dev/null 2>&1; then
  echo "pngcheck is missing (apt-get install pngcheck)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kelmu2png-pngcheck.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$1" "$3" >/dev/null
count=0
for bin in *.bin; do
  [ -f "$bin" ] || { echo "$1 wrote no file"; exit 1; }
  for scale in 1 3; do
    "$2" --scale "$scale" -o "${bin%.bin}-$scale.png" "$bin" >/dev/null
    pngcheck -q "${bin%.bin}-$scale.png"
    count=$((count + 1))
  done
done
echo "pngcheck read $count images without a complaint"
