#!/usr/bin/env bash
# Builds the tool and runs every test: the normal build, its end-to-end tests
# again on one core, the converter built without zlib, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer and under ThreadSanitizer, the manual pages' lint, the
# install rules, a bounded fuzz run, the 32-bit Windows build under wine, the
# page in the browser and the release packages.
#
# As root it first installs what it needs from Debian's packages. Not root,
# the build packages must be there already (without them nothing can be
# tested), and a test whose own package is missing reports itself skipped.
# With CI=true anything missing is a failure, never a skip.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
started=$SECONDS

# The packages: the build's, the test programs' and those of the system
# files the tests read (tools/test_deps.sh, the table of them).
. tools/test_deps.sh
read -r -a build_packages <<<"$build_packages"
read -r -d '' -a test_packages < <({ printf '%s\n' $test_packages; system_file_packages; } | awk '!seen[$0]++') || true

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
have_any() {
  local name
  for name in ${1//|/ }; do have_pkg "$name" && return 0; done
  return 1
}
in_archive() { apt-cache show --no-all-versions "$1" >/dev/null 2>&1; }

missing_build=()
missing_test=()
for entry in "${build_packages[@]}"; do have_any "$entry" || missing_build+=("$entry"); done
for entry in "${test_packages[@]}"; do have_any "$entry" || missing_test+=("$entry"); done
missing=("${missing_build[@]}" "${missing_test[@]}")

if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  to_install=()
  for entry in "${missing[@]}"; do
    chosen=
    for name in ${entry//|/ }; do
      if in_archive "$name"; then chosen=$name; break; fi
    done
    if [ -z "$chosen" ]; then echo "== none of ${entry//|/, } is in the package archive" >&2; exit 1; fi
    to_install+=("$chosen")
  done
  echo "== installing ${to_install[*]}"
  apt-get install -y -qq --no-install-recommends "${to_install[@]}" >/dev/null
elif [ ${#missing[@]} -gt 0 ]; then
  if [ ${#missing_build[@]} -gt 0 ]; then
    echo "== not root: cannot install ${missing_build[*]}, without which nothing can be" \
      "built or tested; install them (apt-get install ${missing_build[*]}) and run this again" >&2
    exit 1
  fi
  echo "== not root: cannot install ${missing_test[*]}; the tests that need them report themselves skipped"
  if [ "${CI:-}" = true ]; then echo "CI=true: missing dependencies are a failure" >&2; exit 1; fi
fi

skipped() {
  echo "== skipped: $1"
  if [ "${CI:-}" = true ]; then echo "CI=true: a skipped step is a failure" >&2; exit 1; fi
}

echo "== build and test"
# Testing is set on here: the README's first command leaves it off in build/.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKELMU_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== the end-to-end tests on one core, where strikes are composed without threads"
# The first core this shell may run on; the tool counts the cores it is given.
one_core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
taskset -c "$one_core" build/tests/kelmu_tests --gtest_filter='*EndToEnd*' --gtest_brief=1

echo "== the converter built without zlib, as on a machine with the C++ toolchain alone"
bash tools/ci/no_zlib.sh "$PWD/build" "$PWD/build-nozlib"

echo "== the converter built without FreeType, which draws no outlines"
bash tools/ci/no_freetype.sh "$PWD/build" "$PWD/build-nofreetype"

echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DKELMU_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

echo "== the same suite under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKELMU_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs"

echo "== manual pages and install rules"
pages=(man/ttf2kelmu.1 man/kelmu2png.1)
if command -v groff >/dev/null 2>&1; then
  for page in "${pages[@]}"; do
    # UTF-8 for man, ASCII for the Windows package's text.
    for device in utf8 ascii; do
      warnings=$(groff -man -T"$device" -ww "$page" 2>&1 >/dev/null)
      if [ -n "$warnings" ]; then echo "$page ($device): $warnings" >&2; exit 1; fi
    done
  done
  echo "${pages[*]} lint clean"
else
  skipped "no groff to lint ${pages[*]}"
fi
prefix=$(mktemp -d)
cmake --install build --prefix "$prefix" >/dev/null
installed=(bin/ttf2kelmu share/man/man1/ttf2kelmu.1 share/doc/ttf2kelmu/README.md share/doc/ttf2kelmu/DEVELOPING.md
           share/doc/ttf2kelmu/LICENSE)
if [ -x build/kelmu2png ]; then
  installed+=(bin/kelmu2png share/man/man1/kelmu2png.1)
else
  skipped "kelmu2png is not built (no zlib): its install is not checked"
fi
for file in "${installed[@]}"; do
  if [ ! -f "$prefix/$file" ]; then echo "cmake --install did not install $file" >&2; exit 1; fi
done
for program in bin/ttf2kelmu bin/kelmu2png; do
  if [ -f "$prefix/$program" ] && [ ! -x "$prefix/$program" ]; then echo "$program is not executable" >&2; exit 1; fi
done
cmp man/ttf2kelmu.1 "$prefix/share/man/man1/ttf2kelmu.1"
rm -rf "$prefix"
echo "install puts ${installed[*]}"

echo "== bounded fuzz run"
bash tools/ci/fuzz.sh "${KELMU_FUZZ_SECONDS:-60}"

echo "== 32-bit Windows build under wine"
win_build=${KELMU_WIN_BUILD:-$PWD/build-win}
KELMU_WIN_BUILD=$win_build bash tools/ci/windows_leg.sh "$PWD/build"

echo "== the page in the browser"
bash tools/ci/web.sh "$PWD/build"

echo "== release packages"
bash tools/ci/packages.sh "$PWD/build" "$win_build"

echo "== all tests passed in $(( SECONDS - started )) s"
