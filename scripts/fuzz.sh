#!/usr/bin/env bash
# Runs every libFuzzer target of build-fuzz for SECONDS each (default 20), all at once, starting
# from the seed corpus in fuzz/corpus; fails when any of them finds a fault. New inputs go to
# build-fuzz/corpus, crashes to build-fuzz/findings. Build first (scripts/test.sh does):
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSTRATOVUE_FUZZ=ON \
#         -DSTRATOVUE_TESTS=OFF -DSTRATOVUE_BENCH=OFF && cmake --build build-fuzz --target fuzzers
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-20}
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    TARGETS=()
    for dir in fuzz/corpus/*/; do TARGETS+=("$(basename "$dir")"); done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/findings
# The targets run side by side, one process each (a target is single-threaded).
fuzz_one() {
    local target=$1
    mkdir -p "build-fuzz/corpus/$target"
    "build-fuzz/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="build-fuzz/findings/$target-" \
        "build-fuzz/corpus/$target" "fuzz/corpus/$target" >"build-fuzz/findings/$target.log" 2>&1
}
PIDS=()
for target in "${TARGETS[@]}"; do
    fuzz_one "$target" &
    PIDS+=($!)
done
failed=0
for i in "${!TARGETS[@]}"; do
    target=${TARGETS[$i]}
    log="build-fuzz/findings/$target.log"
    if ! wait "${PIDS[$i]}"; then
        tail -n 60 "$log"
        echo "fuzz: $target found a fault; the input is in build-fuzz/findings"
        failed=1
        continue
    fi
    echo "fuzz: $target: $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
done
exit "$failed"
