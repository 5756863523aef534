#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds Stratovue and runs every test: plain,
# once more under a comma-decimal locale, and with AddressSanitizer and UndefinedBehaviorSanitizer
# (the code with threads of its own also under ThreadSanitizer); then checks the Debian package
# and fuzzes every parser of outside input for a short, fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Each step's heading tells how long the run has taken so far.
step() { echo "== [$((SECONDS / 60))m$((SECONDS % 60))s] $*"; }

step "formatting (.clang-format)"
bash scripts/check-format.sh

step "plain build"
# Tests and benchmarks are switched on by name: scripts/run.sh leaves them off in the same tree.
# Line tables are all the debug information a test failure needs, and they compile faster.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DSTRATOVUE_TESTS=ON -DSTRATOVUE_BENCH=ON >/dev/null
cmake --build build -j "$JOBS"

# The ThreadSanitizer and fuzzing trees build at low priority while the tests run: most tests
# wait on real time (the simulator, the broker) and leave the processors idle.
build_in_background() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DSTRATOVUE_TSAN=ON -DSTRATOVUE_TESTS=ON \
        -DSTRATOVUE_BENCH=OFF
    nice -n 15 cmake --build build-tsan -j "$JOBS" \
        --target Stratovue stratovue-sim tst_mqttbroker tst_mqttpane tst_reviewtable
    cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSTRATOVUE_FUZZ=ON -DSTRATOVUE_TESTS=OFF -DSTRATOVUE_BENCH=OFF
    nice -n 15 cmake --build build-fuzz -j "$JOBS" --target fuzzers
}
# A session of its own, so that a failing run stops the whole background build.
JOBS=$JOBS setsid bash -c "set -e; $(declare -f build_in_background); build_in_background" \
    >build-background.log 2>&1 &
BACKGROUND=$!
wait_for_background_builds() {
    if ! wait "$BACKGROUND"; then
        tail -n 80 build-background.log
        echo "the ThreadSanitizer or fuzzing build failed (build-background.log)"
        exit 1
    fi
}
trap 'kill -- "-$BACKGROUND" 2>/dev/null || true' EXIT

(cd build && ctest --output-on-failure -j "$JOBS")

step "plain build under a comma-decimal desktop locale (it_IT.UTF-8)"
(cd build && LANG=it_IT.UTF-8 LC_ALL=it_IT.UTF-8 ctest --output-on-failure -j "$JOBS")

step "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSTRATOVUE_SANITIZE=ON -DSTRATOVUE_TESTS=ON -DSTRATOVUE_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
(cd build-asan && ctest --output-on-failure -j "$JOBS")

step "ThreadSanitizer: code with threads of its own (MQTT connection attempts, viewer page prefetch)"
wait_for_background_builds
# The tests start the program and the broker as processes: a fork of a threaded process is fine.
TSAN_SUPP="$PWD/tests/tsan.supp"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:suppressions=$TSAN_SUPP" \
    ctest --output-on-failure -j "$JOBS" -R '^tst_(mqttbroker|mqttpane|reviewtable)(_[0-9]+)?$')

step "Debian package"
bash scripts/check-package.sh build
step "fuzzing: every parser of outside input, 12 s each (clang, libFuzzer, ASan + UBSan)"
bash scripts/fuzz.sh 12
step "done"
