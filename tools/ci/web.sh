#!/usr/bin/env bash
# The page in the browser, run after the Linux build:
#
#   tools/ci/web.sh LINUX_BUILD_DIR
#
# Builds the converter as WebAssembly with Debian's emscripten (web/build.sh),
# converts the test fonts with it under node and with the Linux build, and
# requires the same lines and bytes, IPAGothic at -s 12 (with each hinting),
# the Misaki fonts at -s 8 and a CFF font of fonts-mplus at -s 12 among them
# where the converter draws outlines; then drives the page in Debian's Chromium, headless, served
# on 127.0.0.1, through Playwright (npm's playwright-core, which downloads no
# browser of its own).
#
# As root it installs what is missing from Debian's packages. Not root and
# something missing: skipped, which with CI=true is a failure.
#
# Environment: KELMU_WEB_BUILD (the build directory, default build-web in the
# source tree); KELMU_CHROMIUM (the browser, default chromium on PATH or
# /usr/bin/chromium); CI.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 LINUX_BUILD_DIR" >&2
  exit 2
fi
linux_build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
web_build=${KELMU_WEB_BUILD:-$root/build-web}
. "$root/tools/test_deps.sh"
collection=/usr/share/fonts/truetype/arphic/uming.ttc
ipagothic=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
misaki_fonts=(/usr/share/fonts/truetype/misaki/misaki_gothic.ttf /usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf
              /usr/share/fonts/truetype/misaki/misaki_mincho.ttf)
mplus=/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf
started=$SECONDS

for f in "$linux_build/ttf2kelmu" "$linux_build/kelmu2png"; do
  if [ ! -x "$f" ]; then echo "web: $f is missing: build on Linux first" >&2; exit 1; fi
done

skip() {
  echo "web skipped: $1"
  if [ "${CI:-}" = true ]; then echo "CI=true: a skipped web check is a failure"; exit 1; fi
  exit 0
}

missing=()
command -v em++ >/dev/null 2>&1 || missing+=(emscripten)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
# A nodejs that bundles npm conflicts with Debian's npm: npm is asked for
# only once nodejs is in and has none of its own.
npm_missing() { ! command -v npm >/dev/null 2>&1; }
if command -v node >/dev/null 2>&1 && npm_missing; then missing+=(npm); fi
if [ -z "${KELMU_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1 && [ ! -x /usr/bin/chromium ]; then
  missing+=(chromium)
fi
system_file_check "$collection" || missing+=("$(system_file_package "$collection")")
for f in "$ipagothic" "${misaki_fonts[@]}" "$mplus"; do
  system_file_check "$f" || missing+=("$(system_file_package "$f")")
done
# FreeType's source is unpacked with dpkg-source.
command -v dpkg-source >/dev/null 2>&1 || missing+=(dpkg-dev)

log=${TMPDIR:-/tmp}/kelmu-web-apt.log
install_packages() {
  echo "web: installing $*"
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "web: installing $* failed" >&2
    exit 1
  fi
}
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then skip "not root, cannot install ${missing[*]}"; fi
  if ! command -v apt-get >/dev/null 2>&1; then skip "no apt-get to install ${missing[*]}"; fi
  install_start=$SECONDS
  : >"$log"
  if ! DEBIAN_FRONTEND=noninteractive apt-get update -qq >>"$log" 2>&1; then
    cat "$log" >&2
    echo "web: apt-get update failed" >&2
    exit 1
  fi
  install_packages "${missing[@]}"
  if npm_missing; then install_packages npm; fi
  echo "web: installed in $(( SECONDS - install_start )) s"
fi
# zlib's source comes through apt-get the first time; without root, only a
# build directory that already has it can build.
if [ ! -f "$web_build/zlib/inflate.c" ] && [ "$(id -u)" != 0 ]; then
  skip "not root, cannot fetch zlib's source with apt-get"
fi

echo "web: building the page"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 bash "$root/web/build.sh" "$web_build"

echo "web: the WebAssembly converter under node against the Linux build"
# The outline fonts as they are (a refusal and bitmap strikes), then drawn.
node "$root/web/test/node_check.mjs" "$linux_build/ttf2kelmu" "$root/examples/sample.ttf" "$collection" \
  "$ipagothic" "${misaki_fonts[@]}" "12:$ipagothic" "12/auto:$ipagothic" "12/none:$ipagothic" \
  "${misaki_fonts[@]/#/8:}" "12:$mplus"

echo "web: the page in Chromium"
node "$root/web/test/browser_test.mjs" "$linux_build" "$root/examples/sample.ttf" "$collection" "${misaki_fonts[0]}"

echo "web: done in $(( SECONDS - started )) s"
