#!/bin/sh
# Builds the libFuzzer targets with clang, writes the seed corpora and fuzzes
# the whole conversion, then the comparison of its cells with FreeType's,
# each for a bounded time (default 60 seconds each):
#
#   tools/ci/fuzz.sh              # the CI run
#   tools/ci/fuzz.sh 3600         # the longer run of the conversion, before a release
#   tools/ci/fuzz.sh 60 3600      # and of the comparison with FreeType
#
# The comparison (freetype_diff_fuzzer) stops at a finding: a cell that
# differs from FreeType's outside the table of what may rightly differ in
# fuzz/freetype_compare.cpp. Its counts (inputs compared, cells, cells per
# row of the table) are printed at the end.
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
freetype_seconds=${2:-60}
for n in "$seconds" "$freetype_seconds"; do
    case $n in '' | *[!0-9]*) echo "usage: $0 [seconds [freetype-seconds]]" >&2; exit 2 ;; esac
done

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
# The comparison with FreeType needs Debian's FreeType (libfreetype-dev).
have_freetype=false
if cmake --build "$build" -j4 --target freetype_diff_fuzzer make_freetype_seeds >/dev/null 2>&1; then
    have_freetype=true
fi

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


# The comparison with FreeType, on make_seeds' fonts completed for FreeType
# and the Debian fonts its tests compare.
if [ "$have_freetype" != true ]; then
    echo "fuzz: SKIPPED: the comparison with FreeType is not built; install libfreetype-dev" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 0
fi
ft_run="$build/freetype-run"
ft_seeds="$ft_run/seeds"
ft_corpus="$ft_run/corpus"
ft_artifacts="$ft_run/artifacts"
ft_counts="$ft_run/counts"
rm -rf "$ft_seeds" "$ft_artifacts" "$ft_counts"
mkdir -p "$ft_corpus" "$ft_artifacts" "$ft_counts" "$ft_run/debian"
# The Debian fonts come through the table of system files; a missing one
# leaves the seeds without it, or with CI=true fails the run.
. "$root/tools/test_deps.sh"
fonts=/usr/share/fonts
set -- "$root/tests/fixtures/tall_fits.bdf"
for f in "$fonts"/opentype/terminus/terminus-normal.otb "$fonts"/opentype/terminus/terminus-bold.otb \
         "$fonts"/X11/misc/k12.pcf.gz "$fonts"/X11/misc/a12.pcf.gz "$fonts"/X11/misc/shnmk12.pcf.gz \
         "$fonts"/X11/misc/shnm6x12a.pcf.gz "$fonts"/X11/misc/shnm6x12r.pcf.gz "$fonts"/X11/misc/mplus_j12r.pcf.gz \
         "$fonts"/X11/misc/shnmk16.pcf.gz "$fonts"/X11/misc/cu-alt12.pcf.gz; do
    if ! system_file_check "$f"; then
        echo "fuzz: $system_file_missing: the seeds go without it" >&2
        [ "${CI:-}" = true ] && exit 1
        continue
    fi
    set -- "$@" "$f"
    case $f in
    *.pcf.gz)
        name=$(basename "$f" .pcf.gz)
        gzip -dc "$f" >"$ft_run/debian/$name.pcf" && set -- "$@" "$ft_run/debian/$name.pcf"
        if command -v fonttosfnt >/dev/null 2>&1 && fonttosfnt -o "$ft_run/debian/$name.otb" "$f" >/dev/null 2>&1; then
            set -- "$@" "$ft_run/debian/$name.otb"
        fi
        ;;
    esac
done
"$build/fuzz/make_freetype_seeds" "$ft_seeds" "$seeds" "$@"
ft_log="$ft_run/fuzz.log"
ft_status=0
KELMU_FREETYPE_DIFF_COUNTS="$ft_counts" "$build/fuzz/freetype_diff_fuzzer" "$ft_corpus" "$ft_seeds" "$root/fuzz/regressions" \
    -fork=2 -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -max_total_time="$freetype_seconds" -max_len=600000 -timeout=30 -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$ft_artifacts/" >"$ft_log" 2>&1 || ft_status=$?
last=$(grep -E '^#[0-9]+: cov:' "$ft_log" | tail -n 1 || true)
echo "fuzz: $freetype_seconds s of comparing with FreeType"
[ -n "$last" ] && echo "$last" | sed -E 's/^#([0-9]+): cov: .* exec\/s:? ([0-9]+) oom\/timeout\/crash: ([0-9\/]+).*/fuzz: executions \1, exec\/s \2, oom\/timeout\/crash \3/'
# Each process keeps its own counts; their sum is the run's.
cat "$ft_counts"/counts.* 2>/dev/null |
    awk '{ n[$1] += $2 } END {
        printf "fuzz: %d inputs, %d compared (%d strikes, %d cells, %d equal), %d findings\n",
            n["inputs"], n["compared_inputs"], n["strikes_compared"], n["cells_compared"], n["cells_equal"], n["findings"]
        line = "fuzz: cells per row of the table:"
        for (r = 1; ("row" r) in n; ++r) line = line " " r ":" (n["row" r] + 0)
        print line
        printf "fuzz: row 1 cells drawn from the next image'"'"'s bytes %d; not compared: %d cells failing the oracle'"'"'s checks, %d tall strikes\n",
            n["row1_from_beyond_slot"], n["oracle_checks_failed"], n["strikes_tall"] }'
found=$(find "$ft_artifacts" -type f ! -name 'slow-unit-*' | wc -l)
if [ "$ft_status" != 0 ] || [ "$found" != 0 ] || grep -qE 'FINDING|ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$ft_log"; then
    echo "fuzz: FAILED: the comparison with FreeType (libFuzzer status $ft_status, $found artifacts in $ft_artifacts)" >&2
    grep -E -A24 'FINDING' "$ft_log" | head -n 40 >&2 || true
    grep -E 'ERROR:|runtime error:|SUMMARY:|Test unit written' "$ft_log" | head -n 20 >&2 || true
    exit 1
fi
echo "fuzz: no finding outside the table, crash, timeout, leak or out-of-memory in the comparison with FreeType"
