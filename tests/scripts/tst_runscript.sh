#!/usr/bin/env bash
# scripts/run.sh builds only what it runs: configures a scratch tree with run.sh's own options
# (no build) and lists the targets it defines: neither a test nor a benchmark may be among them.
set -euo pipefail
SOURCE=${1:?source folder}
RUN_SH=$SOURCE/scripts/run.sh
eval "$(grep -E '^RUN_(OPTIONS|TARGETS)=' "$RUN_SH")"
[ "${#RUN_TARGETS[@]}" -gt 0 ] || { echo "FAIL: run.sh names no targets"; exit 1; }
grep -q -- '--target "${RUN_TARGETS\[@\]}"' "$RUN_SH" \
    || { echo "FAIL: run.sh does not build just RUN_TARGETS"; exit 1; }

TREE=$(mktemp -d)
trap 'rm -rf "$TREE"' EXIT
cmake -S "$SOURCE" -B "$TREE" -G "Unix Makefiles" "${RUN_OPTIONS[@]}" >/dev/null

fail=0
for dir in tests bench; do
    if [ -e "$TREE/$dir" ]; then echo "FAIL: the run.sh tree configures $dir/"; fail=1; fi
done
if [ -e "$TREE/CTestTestfile.cmake" ] && grep -q 'subdirs("tests")' "$TREE/CTestTestfile.cmake"; then
    echo "FAIL: the run.sh tree registers tests"; fail=1
fi

# Every target the tree defines: none may be a test or a benchmark, and run.sh's must be there.
TARGETS=$(cmake --build "$TREE" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
if grep -E -q '^(tst_|bench_|sv_testsupport|graph_demo)' <<<"$TARGETS"; then
    echo "FAIL: the run.sh tree defines tests or benchmarks:"
    grep -E '^(tst_|bench_|sv_testsupport|graph_demo)' <<<"$TARGETS" | head -5
    fail=1
fi
for target in "${RUN_TARGETS[@]}" stratovue-sim-demo; do
    grep -qx "$target" <<<"$TARGETS" || { echo "FAIL: no target $target"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "PASS: run.sh builds ${RUN_TARGETS[*]} and no test or benchmark"
exit "$fail"
