#!/usr/bin/env bash
# Runs the README's two commands as a new user would on a fresh machine: in
# a debootstrap chroot of Debian bookworm (minbase) with only what a fresh
# machine of this kind has (g++, cmake, make, git, GoogleTest, Google
# Benchmark), as root, in a fresh clone of this repository's HEAD, the
# second command with CI=true. Logs each command's time and every package
# the test command installed. Not part of CI: it takes 20-40 minutes.
#
#   sudo bash tools/clean_machine_run.sh [COMMIT]
#
# A fresh machine of this kind also has Node.js 20 with its npm, from an
# archive the chroot cannot reach: the host's nodejs package goes in as
# dpkg-repack makes it of the installed one (where the host has it), and
# the host's global node modules (its npm) over it.
#
# Environment: KELMU_CHROOT (default /var/tmp/kelmu-chroot, made anew each
# run and left after it for a look inside); KELMU_CHROOT_CPUS (the CPUs the
# commands may use, default 0-3, as taskset takes them); KELMU_CHROOT_NODE
# (no: leave Node.js out, as on a machine without it).
# The chroot gets the host's apt sources and Acquire settings (so apt reaches
# the same archive, through the same proxy), its CA bundle and extra CA
# certificates (a proxy with its own certificate may stand between the
# chroot and the registries), npm's CA settings and /etc/resolv.conf.
set -euo pipefail

if [ "$(id -u)" != 0 ]; then echo "clean machine: run as root" >&2; exit 1; fi
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse "${1:-HEAD}")
git_dir=$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)
root=${KELMU_CHROOT:-/var/tmp/kelmu-chroot}
cpus=${KELMU_CHROOT_CPUS:-0-3}
fresh_packages=(g++ cmake make git libgtest-dev libgmock-dev libbenchmark-dev)
mirror=http://deb.debian.org/debian
started=$SECONDS

say() { echo "== $(date -u +%H:%M:%S) $*"; }

mounted=()
unmount_all() {
  local i
  for (( i = ${#mounted[@]} - 1; i >= 0; i-- )); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mounted=()
}
trap unmount_all EXIT
mount_in() {  # mount_in TARGET MOUNT-ARGS...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

# Nothing of the host's may be mounted under the old chroot when it goes.
if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
  echo "clean machine: something is still mounted under $root; unmount it first" >&2
  findmnt -rn -o TARGET | grep "^$root\(/\|$\)" >&2
  exit 1
fi
rm -rf --one-file-system "$root"

if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap on the host"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

say "debootstrap --variant=minbase bookworm $root"
t=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -30 "$root.debootstrap.log" >&2; exit 1; }
say "debootstrap took $(( SECONDS - t )) s"

# The host's way to the archive and the registries.
rm -f "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && cp "$f" "$root$f"
done
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
  [ -f "$f" ] && grep -qi 'acquire' "$f" && cp "$f" "$root$f"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
for f in /etc/npmrc /usr/etc/npmrc /usr/local/etc/npmrc /root/.npmrc; do
  [ -f "$f" ] && mkdir -p "$(dirname "$root$f")" && cp "$f" "$root$f"
done

mount_in /proc -t proc proc
mount_in /sys --bind -o ro /sys
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs
mount_in /mnt/origin.git --bind -o ro "$git_dir"

# The chroot's commands in the environment of a fresh machine of this kind.
ca=/etc/ssl/certs/ca-certificates.crt
in_chroot() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 SSL_CERT_FILE=$ca NODE_EXTRA_CA_CERTS=$ca GIT_SSL_CAINFO=$ca CURL_CA_BUNDLE=$ca \
    REQUESTS_CA_BUNDLE=$ca "$@"
}

say "the fresh machine's packages: ${fresh_packages[*]}"
t=$SECONDS
in_chroot apt-get update -qq
in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${fresh_packages[@]}" \
  >"$root.fresh.log" 2>&1 || { tail -30 "$root.fresh.log" >&2; exit 1; }
say "they took $(( SECONDS - t )) s"

if [ "${KELMU_CHROOT_NODE:-yes}" != no ] && dpkg-query -W -f='${Status}' nodejs 2>/dev/null | grep -q "ok installed"; then
  if ! command -v dpkg-repack >/dev/null 2>&1; then
    say "installing dpkg-repack on the host"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-repack >/dev/null
  fi
  say "the machine's Node.js: nodejs $(dpkg-query -W -f='${Version}' nodejs), repacked from the host"
  repack=$(mktemp -d)
  (cd "$repack" && dpkg-repack nodejs >/dev/null 2>&1)
  cp "$repack"/nodejs_*.deb "$root/tmp/nodejs.deb"
  rm -rf "$repack"
  in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/nodejs.deb \
    >>"$root.fresh.log" 2>&1 || { tail -30 "$root.fresh.log" >&2; exit 1; }
  rm -f "$root/tmp/nodejs.deb"
  # The machine's npm is newer than the one its nodejs package listed.
  for module in /usr/lib/node_modules/*; do
    rm -rf "$root$module"
    cp -a "$module" "$root$module"
  done
  echo "node $(in_chroot node --version), npm $(in_chroot npm --version)"
fi

say "a fresh clone of $commit"
in_chroot git config --global --add safe.directory '*'
in_chroot git clone -q --no-checkout /mnt/origin.git /root/ttf2kelmu
in_chroot git -C /root/ttf2kelmu checkout -q "$commit"

packages() { in_chroot dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

# The README's commands: the lines of its first code block.
mapfile -t commands < <(awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$repo/README.md")
if [ ${#commands[@]} -ne 2 ]; then echo "clean machine: the README's first block has ${#commands[@]} lines, not 2" >&2; exit 1; fi
status=0
times=()
for i in 0 1; do
  command=${commands[i]}
  [ "$i" = 1 ] && command="CI=true $command"
  packages >"$root.packages-before-$i"
  say "README command $(( i + 1 )): $command"
  t=$SECONDS
  code=0
  in_chroot taskset -c "$cpus" bash -c "cd /root/ttf2kelmu && $command" </dev/null 2>&1 |
    tee "$root.command-$(( i + 1 )).log" || code=${PIPESTATUS[0]}
  times+=("$(( SECONDS - t ))")
  packages >"$root.packages-after-$i"
  comm -13 "$root.packages-before-$i" "$root.packages-after-$i" >"$root.installed-by-$(( i + 1 ))"
  say "README command $(( i + 1 )) exited $code after ${times[i]} s; it installed" \
    "$(wc -l <"$root.installed-by-$(( i + 1 ))") packages (${root}.installed-by-$(( i + 1 )))"
  tr '\n' ' ' <"$root.installed-by-$(( i + 1 ))" | fold -s -w 100
  echo
  [ "$code" = 0 ] || status=$code
done

say "done in $(( SECONDS - started )) s: command 1 ${times[0]} s, command 2 ${times[1]} s, status $status"
exit "$status"
