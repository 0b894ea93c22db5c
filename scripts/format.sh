#!/usr/bin/env bash
# Checks (default) or applies (--fix) the tree's formatting with clang-format and .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=check
[ "${1:-}" = "--fix" ] && mode=fix
CF=${CLANG_FORMAT:-clang-format}
if ! command -v "$CF" >/dev/null; then
  echo "format: $CF not found" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "$mode" = fix ]; then
  "$CF" -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! "$CF" --dry-run --Werror "${files[@]}" 2>"$report"; then
  grep -m 20 'error:' "$report" >&2 || true
  echo "format: files above are not formatted; run scripts/format.sh --fix" >&2
  exit 1
fi
echo "format: ok (${#files[@]} files)"
