#!/usr/bin/env bash
# Installs what is missing, builds Stratovue and runs it on its embedded default: a simulated
# bus of six transmitters on a pseudo-terminal, wired up as COM1. With a display the main
# window opens; without one the link runs headless and prints the readings.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Only what this script runs is built: the program, the simulator and the files beside them.
# The tests and benchmarks are scripts/test.sh's to build, so the window comes up in a fraction
# of the time on a fresh machine.
RUN_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRATOVUE_TESTS=OFF -DSTRATOVUE_BENCH=OFF)
RUN_TARGETS=(Stratovue stratovue-sim stratovue_files)

bash scripts/install-deps.sh
cmake -S . -B build "${RUN_OPTIONS[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target "${RUN_TARGETS[@]}"

BIN=$ROOT/build/bin
RUN=$ROOT/run
mkdir -p "$RUN"
# The program works in its own folder: settings, NetConfig.ini, debug.txt and data files.
# NetConfig.ini lists the demo bus, so the first scan asks only for those six addresses.
for f in Plant.bmp License.txt Handbook.html Stratovue.ini Connection.ini NetConfig.ini; do
    if [ -e "$BIN/$f" ] && [ ! -e "$RUN/$f" ]; then cp "$BIN/$f" "$RUN/"; fi
done

PTY=$RUN/simbus
SIM_PID=""
cleanup() { [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true; }
trap cleanup EXIT

if [ -x "$BIN/stratovue-sim" ]; then
    "$BIN/stratovue-sim" --bus "$BIN/demo.bus" --link "$PTY" --control "$RUN/simbus.ctl" &
    SIM_PID=$!
    for _ in $(seq 50); do [ -e "$PTY" ] && break; sleep 0.1; done
    # COM1 is the simulator's pseudo-terminal.
    if [ -f "$RUN/Stratovue.ini" ]; then
        sed -i '/^COM1=/d' "$RUN/Stratovue.ini"
    fi
    echo "COM1=$PTY" >> "$RUN/Stratovue.ini"
fi

cd "$RUN"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "$BIN/Stratovue" --connect "$@"
else
    echo "No display: running the link headless (Ctrl+C to stop)."
    "$BIN/Stratovue" --headless "$@"
fi
