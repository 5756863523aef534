#!/usr/bin/env bash
# Runs one share of a Qt Test executable's cases: the test functions and data rows it lists
# (-datatags) are dealt out in turn, and share INDEX of COUNT runs here, so that ctest can run
# the shares of a long, real-time test side by side.
# Usage: shard.sh <test executable> <index> <count>
set -euo pipefail
TEST=$1
INDEX=$2
COUNT=$3

mapfile -t LINES < <("$TEST" -datatags)
CASES=()
n=0
for line in "${LINES[@]}"; do
    # "<class> <function>" or "<class> <function> <data tag, maybe with spaces>"
    rest=${line#* }
    function=${rest%% *}
    if [ "$rest" = "$function" ]; then
        case_name=$function
    else
        case_name="$function:${rest#* }"
    fi
    if [ $((n % COUNT)) -eq "$INDEX" ]; then
        CASES+=("$case_name")
    fi
    n=$((n + 1))
done

if [ ${#CASES[@]} -eq 0 ]; then
    echo "shard.sh: share $INDEX of $COUNT of $TEST has no cases" >&2
    exit 1
fi
exec "$TEST" "${CASES[@]}"
