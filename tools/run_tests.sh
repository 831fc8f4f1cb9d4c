#!/usr/bin/env bash
# Builds the tool and runs every test: the normal build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzz run, the
# manual page lint, the install rules and the 32-bit Windows build under wine.
# Installs what it needs from Debian's packages when run as root. With
# CI=true a dependency that cannot be had is a failure, never a skip.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
started=$SECONDS

need_packages=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
for pkg in cmake g++ libgtest-dev libbenchmark-dev libfreetype-dev fonts-terminus-otb libpng-dev \
           clang libclang-rt-14-dev groff-base; do
  have_pkg "$pkg" || need_packages+=("$pkg")
done
if [ ${#need_packages[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "== installing ${need_packages[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need_packages[@]}" >/dev/null
  else
    echo "== not root: cannot install ${need_packages[*]}; tests that need them are skipped"
    if [ "${CI:-}" = true ]; then echo "CI=true: missing dependencies are a failure"; exit 1; fi
  fi
fi

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMU_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKELMU_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ -f man/ttf2kelmu.1 ]; then
  echo "== manual page and install rules"
  warnings=$(groff -man -Tutf8 -ww man/ttf2kelmu.1 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then echo "$warnings"; exit 1; fi
  prefix=$(mktemp -d)
  cmake --install build --prefix "$prefix" >/dev/null
  test -x "$prefix/bin/ttf2kelmu"
  test -f "$prefix/share/man/man1/ttf2kelmu.1"
  rm -rf "$prefix"
  echo "manual page lints clean; install puts bin/ttf2kelmu and share/man/man1/ttf2kelmu.1"
fi

if [ -x tools/ci/fuzz.sh ] || [ -f tools/ci/fuzz.sh ]; then
  echo "== bounded fuzz run"
  bash tools/ci/fuzz.sh "${KELMU_FUZZ_SECONDS:-60}"
fi

if [ -f tools/ci/windows_leg.sh ]; then
  echo "== 32-bit Windows build under wine"
  bash tools/ci/windows_leg.sh "$PWD/build"
fi

echo "== all tests passed in $(( SECONDS - started )) s"
