#!/usr/bin/env bash
# Fetches FreeType's source as Debian ships it and unpacks it with Debian's
# patches applied, for the builds that cannot link Debian's libfreetype6
# (the Windows cross build and the page), so that they draw its pixels:
#
#   tools/fetch_freetype_source.sh DEST
#
# The version is the source version of the installed libfreetype6 (where it
# is not installed, the newest one the archive has, said so). The source
# comes through apt-get's own source download with a sources list, lists
# and cache of its own beside DEST, derived from the machine's sources
# (their deb lines made deb-src): the machine's apt configuration stays as
# it is. dpkg-source -x (dpkg-dev) unpacks it. A DEST that already holds
# that version is kept, without the network.
#
# Prints one line: the version and where it is. Where the source cannot be
# had, it prints one line that says why and exits with status 3; the
# callers then build without outlines (with CI=true they fail).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 DEST" >&2
  exit 2
fi
mkdir -p "$(dirname "$1")"
dest=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
stamp=$dest/.debian-source-version

cannot() {
  echo "FreeType's source cannot be had: $1" >&2
  exit 3
}

# One line for each architecture installed (wine's i386 beside amd64), all
# of one version.
wanted=$(dpkg-query -W -f='${source:Version}\n' libfreetype6 2>/dev/null | sed -n 1p || true)
if [ -n "$wanted" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "FreeType source $wanted (Debian's, patched) in $dest, kept from an earlier fetch"
  exit 0
fi

for tool in apt-get apt-cache dpkg-source; do
  command -v "$tool" >/dev/null 2>&1 || cannot "no $tool (apt, dpkg-dev)"
done

apt_dir=$dest.apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/fetch"
trap 'rm -rf "$apt_dir"' EXIT
# deb-src twins of the machine's own entries, in both formats.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/parts/$(basename "$f" .list)-src.list"
done
: >"$apt_dir/empty.list"
# apt drops to a sandbox user for downloads; only root can.
sandbox=$(id -un)
[ "$(id -u)" = 0 ] && sandbox=root
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/empty.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=$sandbox" -o "Acquire::Languages=none")

# A source without deb-src indices (a third party's) fails the update but
# not the others: what counts is whether freetype's version is listed.
apt-get "${apt_opts[@]}" update >"$apt_dir/update.log" 2>&1 || true
listed=$(apt-cache "${apt_opts[@]}" showsrc freetype 2>/dev/null | sed -n 's/^Version: //p' | sort -urV)
if [ -z "$listed" ]; then
  cannot "the archive lists no freetype source ($(grep -m1 -E '^(E|W|Err):' "$apt_dir/update.log" || echo "apt-get update found no deb-src index"))"
fi
note=
if [ -z "$wanted" ]; then
  wanted=$(head -n 1 <<<"$listed")
  note=", the archive's newest: libfreetype6 is not installed"
elif ! grep -qxF "$wanted" <<<"$listed"; then
  cannot "the archive has freetype $(tr '\n' ' ' <<<"$listed" | sed 's/ $//; s/ /, /g'), not $wanted, the installed libfreetype6's (upgrade it)"
fi

if ! (cd "$apt_dir/fetch" && apt-get "${apt_opts[@]}" source --download-only -qq "freetype=$wanted") >"$apt_dir/source.log" 2>&1; then
  cannot "apt-get source freetype=$wanted failed ($(grep -m1 -E '^(E|W|Err):' "$apt_dir/source.log" || tail -n 1 "$apt_dir/source.log"))"
fi
dsc=$(find "$apt_dir/fetch" -maxdepth 1 -name 'freetype_*.dsc' | head -n 1)
[ -n "$dsc" ] || cannot "apt-get source freetype=$wanted left no .dsc"
rm -rf "$dest"
# The .dsc's signature needs debian-keyring, which is seldom installed; the
# files' checksums come from the archive's signed index all the same.
# Unpacked beside the .dsc, where dpkg-source also links the tarballs.
if ! dpkg-source -x "$dsc" "$apt_dir/fetch/source" >"$apt_dir/unpack.log" 2>&1; then
  cannot "dpkg-source -x failed ($(grep -m1 -E 'error' "$apt_dir/unpack.log" || tail -n 1 "$apt_dir/unpack.log"))"
fi
mv "$apt_dir/fetch/source" "$dest"
echo "$wanted" >"$stamp"
echo "FreeType source $wanted (Debian's, patched: $(grep -c . "$dest/debian/patches/series" || true) patches$note) in $dest"
