#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what the repository's .clang-format makes of it.
# Usage: scripts/check-format.sh [files...]   (default: every file under src tests tools bench)
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if [ "$#" -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- src tests tools bench | grep -E '\.(cpp|h)$')
fi
[ "${#files[@]}" -eq 0 ] && exit 0
"$CLANG_FORMAT" --dry-run -Werror "${files[@]}"
echo "Formatting matches .clang-format (${#files[@]} files)."
