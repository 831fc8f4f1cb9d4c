#!/bin/sh
# Runs every example of the README and requires the very lines it shows.
#
#   readme_examples.sh README BIN_DIR SOURCE_DIR
#
# An example is a fenced block without a language whose first line begins
# with "$ ": each "$ " line is a command, the lines after it what it prints,
# standard error merged in as a terminal shows it. A block's commands run one
# after another in one shell, in a fresh folder that stands for the source
# tree: examples/ and tools/ of SOURCE_DIR and an empty out/ are there, and
# ttf2kelmu and kelmu2png of BIN_DIR come first on PATH. Skipped (77) where a
# font or a program an example needs is missing, which with CI=true is a
# failure.
set -u
readme=$1
bin=$(cd "$2" && pwd)
source_dir=$(cd "$3" && pwd)
. "$source_dir/tools/test_deps.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each example into block.N (the block as the README shows it) and run.N (a
# script that prints the same, running each command after echoing it).
awk -v dir="$work" '
  function quoted(s) { gsub(/\047/, "\047\\\047\047", s); return "\047" s "\047" }
  /^```/ {
    if (!inside) { inside = 1; bare = ($0 == "```"); first = 1; next }
    inside = 0
    if (example) { close(block); close(run) }
    example = 0
    next
  }
  inside && first {
    first = 0
    if (bare && substr($0, 1, 2) == "$ ") {
      example = 1; n++
      block = dir "/block." n; run = dir "/run." n
      printf "" > block
      print "exec 2>&1" > run
    }
  }
  inside && example {
    print > block
    if (substr($0, 1, 2) == "$ ") {
      print "printf \"%s\\n\" " quoted($0) > run
      print substr($0, 3) > run
    }
  }
  END { print n + 0 > (dir "/count") }
' "$readme"

count=$(cat "$work/count")
if [ "$count" -eq 0 ]; then
  echo "$readme: no examples found"
  exit 1
fi
mkdir "$work/bin"
for program in ttf2kelmu kelmu2png; do
  [ -x "$bin/$program" ] && ln -s "$bin/$program" "$work/bin/$program"
done

status=0
missing=
i=0
while [ "$i" -lt "$count" ]; do
  i=$((i + 1))
  title=$(grep '^\$ ' "$work/block.$i" | grep -v '^\$ cd ' | head -1 | sed 's/^\$ //')
  # The system's fonts an example reads, by their rows in the table.
  lacking=
  for font in $(grep '^\$ ' "$work/block.$i" | grep -o '/usr/share/fonts/[^ )]*'); do
    system_file_check "$font" || lacking="$lacking; $system_file_missing"
  done
  if [ -n "$lacking" ]; then
    echo "skipped: $title${lacking}"
    missing=yes
    continue
  fi
  if grep -q '^\$ kelmu2png' "$work/block.$i" && [ ! -e "$work/bin/kelmu2png" ]; then
    echo "skipped: $title: kelmu2png is not built (no zlib development files)"
    missing=yes
    continue
  fi
  # tools/make_fontx.py reads the X11 font through pcf2bdf.
  needs=
  grep -q '^\$ python3' "$work/block.$i" && needs="python3"
  grep -q 'make_fontx\.py' "$work/block.$i" && needs="$needs pcf2bdf"
  lacking=
  for program in $needs; do
    command -v "$program" >/dev/null 2>&1 || lacking="$lacking $program"
  done
  if [ -n "$lacking" ]; then
    echo "skipped: $title: needs$lacking"
    missing=yes
    continue
  fi
  place="$work/example.$i"
  mkdir -p "$place/out"
  ln -s "$source_dir/examples" "$place/examples"
  ln -s "$source_dir/tools" "$place/tools"
  (cd "$place" && PATH="$work/bin:$PATH" sh "$work/run.$i") >"$work/shown.$i"
  if cmp -s "$work/block.$i" "$work/shown.$i"; then
    echo "ok: $title ($(grep -c '^\$ ' "$work/block.$i") commands)"
  else
    echo "FAIL: $title: the README shows the first, the commands print the second"
    diff -u "$work/block.$i" "$work/shown.$i"
    status=1
  fi
done
echo "$count examples"
if [ -n "$missing" ] && [ "$status" -eq 0 ]; then
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
exit $status
