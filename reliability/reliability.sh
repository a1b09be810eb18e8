#!/usr/bin/env bash
# Behind `./run reliability [--quick]`: runs every driver of the reliability suite in its long
# form (or its quick one) and the fuzzers, then searches everything the run wrote for the canary
# codes; prints one line per figure, "RELIABILITY <name> <figure> PASS|FAIL", and fails when
# any figure fails. Usage: reliability.sh BUILD_DIR [--quick] [PART...], where a PART is a
# driver (link_sweep, socket_faults, sqlite_faults, crash_consistency, load, bad_input, secrets),
# "fuzz" for every fuzzer or fuzz_TARGET for one; without any, every part runs, in that order.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$1"
shift
FORM=long
if [ "${1:-}" = "--quick" ]; then
    FORM=quick
    shift
fi
PARTS=("$@")
DRIVERS=(link_sweep socket_faults sqlite_faults crash_consistency load bad_input secrets)
for p in "${PARTS[@]}"; do
    if [[ " ${DRIVERS[*]} fuzz " != *" $p "* ]] &&
        { [[ "$p" != fuzz_* ]] || [ ! -d "$ROOT/fuzz/seeds/${p#fuzz_}" ]; }; then
        echo "reliability: no part named $p (the parts: ${DRIVERS[*]}, fuzz, fuzz_TARGET)" >&2
        exit 2
    fi
done
# Whether the part named runs in this run.
wanted() {
    [ ${#PARTS[@]} -eq 0 ] && return 0
    local p
    for p in "${PARTS[@]}"; do
        if [ "$p" = "$1" ] || { [ "$p" = fuzz ] && [[ "$1" == fuzz_* ]]; }; then
            return 0
        fi
    done
    return 1
}
JOBS="${TOLVANE_JOBS:-4}"
# Fuzzing: at least ten million executions per target in the long form, shared out over jobs.
FUZZ_EXECUTIONS=$([ "$FORM" = long ] && echo 10000000 || echo 50000)
FUZZ_JOBS=$([ "$FORM" = long ] && echo "$JOBS" || echo 1)

OUT="$ROOT/build-reliability/run-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$OUT/tmp" "$OUT/fuzz"
export TOLVANE_RELIABILITY="$FORM"
export TOLVANE_RELIABILITY_DIR="$OUT"
export TMPDIR="$OUT/tmp"
export QT_QPA_PLATFORM=offscreen
# Canary codes of this run: the drivers that add users give them these, and nothing the run
# writes may hold them afterwards.
canary() { printf '%s%06d%s' "$1" "$((RANDOM * 32768 % 1000000 + RANDOM % 1000))" "$2"; }
export TOLVANE_CANARY_ACCESS="$(canary CANARYAC '')"
export TOLVANE_CANARY_VERIFY="$(canary CANARYVE '#1')"
export TOLVANE_CANARY_SIGNATURE="$(canary CANARYSI '')"
ulimit -c unlimited 2>/dev/null || true

FIGURES="$OUT/figures.txt"
: > "$FIGURES"
figure() { echo "RELIABILITY $1 $2 $3" | tee -a "$FIGURES"; }

{
    echo "form: $FORM"
    echo "date: $(date -u +%Y-%m-%dT%H:%MZ)"
    echo "machine: $(nproc) processors ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/Mem:/ {print $2}') GB, $(uname -sr)"
    echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$OUT/machine.txt"

# A gtest driver: its RELIABILITY lines are the figures; a driver that dies says so.
driver() {
    local name="$1" binary="$BUILD/$2"
    wanted "$name" || return 0
    if [ ! -x "$binary" ]; then
        figure "$name" missing FAIL
        return
    fi
    echo "== $name" >&2
    "$binary" > "$OUT/$name.log" 2>&1
    local status=$?
    grep '^RELIABILITY ' "$OUT/$name.log" | tee -a "$FIGURES"
    if [ "$status" -ne 0 ] && ! grep -q '^RELIABILITY .* FAIL$' "$OUT/$name.log"; then
        figure "$name" "exit-$status" FAIL
    fi
}

driver link_sweep tests/e2e/e2e_link_sweep_tests
driver socket_faults tests/e2e/e2e_socket_fault_tests
driver sqlite_faults server/server_fault_tests
driver crash_consistency server/server_crash_tests
driver load server/server_load_driver_tests
driver bad_input flowsheet/bad_input_tests
driver secrets tests/e2e/e2e_secrets_tests

# The fuzzers, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer (which
# halts on the first error), each from its seeds.
FUZZ_BUILD="$ROOT/build-fuzz"
FUZZ_TARGETS=()
if [ ${#PARTS[@]} -eq 0 ]; then
    for seeds in "$ROOT"/fuzz/seeds/*/; do
        FUZZ_TARGETS+=("$(basename "$seeds")")
    done
else
    # In the order given, so that a run can put its slowest targets last.
    for p in "${PARTS[@]}"; do
        if [ "$p" = fuzz ]; then
            for seeds in "$ROOT"/fuzz/seeds/*/; do
                FUZZ_TARGETS+=("$(basename "$seeds")")
            done
        elif [[ "$p" == fuzz_* ]]; then
            FUZZ_TARGETS+=("${p#fuzz_}")
        fi
    done
fi
fuzz_target() {
    local target="$1" binary="$FUZZ_BUILD/fuzz/fuzz_$1" seeds="$ROOT/fuzz/seeds/$1"
    if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
        figure "fuzz_${target}_executions" missing FAIL
        return
    fi
    echo "== fuzz $target" >&2
    local work="$OUT/fuzz/$target"
    mkdir -p "$work/corpus"
    local runs=$(((FUZZ_EXECUTIONS + FUZZ_JOBS - 1) / FUZZ_JOBS))
    # Each job runs its share and writes fuzz-N.log; answers and requests of a few kilobytes
    # reach every branch, longer ones only slow it.
    (cd "$work" && "$binary" -runs="$runs" -jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS" \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" \
        corpus "$seeds" > fuzz.log 2>&1)
    local total
    total=$(cat "$work"/fuzz-*.log 2>/dev/null |
        awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
    local crashes
    crashes=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    local failed
    failed=$(grep -l 'ERROR: \|runtime error:' "$work"/fuzz*.log 2>/dev/null | wc -l)
    if [ "$crashes" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$total" -ge "$FUZZ_EXECUTIONS" ]; then
        figure "fuzz_${target}_executions" "$total" PASS
    else
        figure "fuzz_${target}_executions" "$total" FAIL
        figure "fuzz_${target}_crashes" "$crashes" FAIL
    fi
}
if [ ${#FUZZ_TARGETS[@]} -gt 0 ]; then
    echo "== fuzz build" >&2
    if CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON > "$OUT/fuzz/configure.log" 2>&1 &&
        cmake --build "$FUZZ_BUILD" -j "$JOBS" --target "${FUZZ_TARGETS[@]/#/fuzz_}" \
            > "$OUT/fuzz/build.log" 2>&1; then
        for target in "${FUZZ_TARGETS[@]}"; do
            fuzz_target "$target"
        done
    else
        figure fuzz_build failed FAIL
    fi
fi

# Nothing the run wrote holds a canary code in the clear: logs, stores and their WAL, the
# temporary files and the core dumps.
files=0
found=0
while IFS= read -r -d '' file; do
    files=$((files + 1))
    for code in "$TOLVANE_CANARY_ACCESS" "$TOLVANE_CANARY_VERIFY" "$TOLVANE_CANARY_SIGNATURE"; do
        if grep -aqiF -- "$code" "$file"; then
            echo "a canary code in the clear in $file" >&2
            found=$((found + 1))
        fi
    done
done < <(find "$OUT" "$BUILD" -type f \( -path "$OUT/*" -o -name 'core*' \) ! -name figures.txt -print0)
figure secrets_suite_files_scanned "$files" "$([ "$files" -gt 0 ] && echo PASS || echo FAIL)"
figure secrets_suite_found "$found" "$([ "$found" -eq 0 ] && echo PASS || echo FAIL)"

echo "load at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$OUT/machine.txt"
total=$(wc -l < "$FIGURES")
failed=$(grep -c ' FAIL$' "$FIGURES")
echo "reliability ($FORM): $total figures, $failed failed; logs in $OUT"
[ "$failed" -eq 0 ]
