#!/bin/sh
# Builds the libFuzzer target with clang, writes the seed corpus and fuzzes
# the whole conversion for a bounded time (default 60 seconds):
#
#   tools/ci/fuzz.sh            # the CI run
#   tools/ci/fuzz.sh 3600       # the longer run, before a release
#
# Exits non-zero on any crash, sanitizer report, timeout, leak or
# out-of-memory. Crash inputs land in $BUILD/fuzz-run/artifacts; minimise one
# with
#   $BUILD/fuzz/convert_fuzzer -minimize_crash=1 -runs=100000 \
#       -exact_artifact_path=fuzz/regressions/NAME "$PWD/crash-..."
# and commit it to fuzz/regressions/, where every build's CTest replays it.
#
# Environment: KELMU_FUZZ_BUILD (build directory, default build-fuzz in the
# source tree), CI=true (a clang or libFuzzer runtime that cannot be installed
# is then a failure).
set -eu

seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KELMU_FUZZ_BUILD:-$root/build-fuzz}
start=$(date +%s)

have_libfuzzer() {
    command -v clang++ >/dev/null 2>&1 || return 1
    probe=$(mktemp -d)
    printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
        >"$probe/probe.cpp"
    ok=0
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 || ok=1
    rm -rf "$probe"
    return $ok
}

if ! have_libfuzzer; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        apt-get install -y clang libclang-rt-dev || apt-get install -y clang-14 libclang-rt-14-dev
    fi
    if ! have_libfuzzer; then
        echo "fuzz: SKIPPED: clang++ with the libFuzzer and sanitizer runtimes is missing; install clang and libclang-rt-dev" >&2
        [ "${CI:-}" = true ] && exit 1
        exit 0
    fi
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKELMU_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 --target convert_fuzzer make_seeds >/dev/null

run="$build/fuzz-run"
seeds="$run/seeds"
corpus="$run/corpus"
artifacts="$run/artifacts"
rm -rf "$seeds" "$artifacts"
mkdir -p "$corpus" "$artifacts"
"$build/fuzz/make_seeds" "$seeds" "$root/examples/sample.ttf"
built=$(date +%s)

# Paths are absolute: the target changes directory at its first input.
log="$run/fuzz.log"
set -- "$corpus" "$seeds" "$root/fuzz/regressions"
status=0
"$build/fuzz/convert_fuzzer" "$@" \
    -fork=2 -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -report_slow_units=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
end=$(date +%s)

# The last fork-mode status line carries the totals.
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
# Slow units are reported below, not failures: a font may ask for much output.
found=$(find "$artifacts" -type f ! -name 'slow-unit-*' | wc -l)
echo "fuzz: $seconds s of fuzzing; build and seeds $((built - start)) s, whole run $((end - start)) s"
if [ -n "$last" ]; then
    echo "$last" | sed -E 's/^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+) exec\/s:? ([0-9]+) oom\/timeout\/crash: ([0-9\/]+).*/fuzz: executions \1, exec\/s \5, corpus \4 inputs, cov \2, ft \3, oom\/timeout\/crash \6/'
else
    tail -n 20 "$log"
fi
echo "fuzz: corpus $corpus ($(find "$corpus" -type f | wc -l) files), log $log"

if [ "$status" != 0 ] || [ "$found" != 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "fuzz: FAILED (libFuzzer status $status, $found artifacts in $artifacts)" >&2
    grep -E 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$log" | head -n 20 >&2 || true
    exit 1
fi
echo "fuzz: no crash, timeout, leak or out-of-memory"

# Slow inputs are reported, not failed: times under the sanitizers vary.
find "$@" -type f -print0 | xargs -0 "$build/fuzz/convert_fuzzer" 2>&1 |
    awk '/^Executed .* in [0-9]+ ms$/ && $(NF-1) > 100 { slow++; print "fuzz: slow input " $2 " (" $(NF-1) " ms)" }
         END { print "fuzz: " (slow + 0) " inputs over 100 ms" }'

