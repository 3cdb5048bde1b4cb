#!/usr/bin/env bash
# Writes src/cli/startup_order.txt, the functions that the program's short runs
# execute, which the release link places together at the start of the code
# (cmake/ProgramLinking.cmake). A short run then maps a few pages of code
# instead of one here and one there across the whole of it; page faults are
# most of what a small command costs.
#
#   scripts/startup-order.sh [PROGRAM]     (default: build/src/cli/vellumforge)
#
# Runs PROGRAM under callgrind on the commands that editors and scripts call
# once per file, keeps the functions that belong to PROGRAM itself (not the
# shared libraries) and lists them in PROGRAM's own address order, so code
# that sat together still does. Run it again after larger changes to the
# commands' paths; a name that no longer exists is skipped by the linker, so
# an old list costs speed, never correctness.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$(realpath -m "${1:-$repo/build/src/cli/vellumforge}")"
out="$repo/src/cli/startup_order.txt"

for tool in valgrind nm; do
  if ! command -v "$tool" >/dev/null; then
    echo "startup-order: $tool not found (bash scripts/setup.sh installs it)" >&2
    exit 1
  fi
done
if [[ ! -x "$program" ]]; then
  echo "startup-order: $program is not a built program (bash scripts/build.sh program)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
example="$repo/examples/order-service.vfg"

# One callgrind profile per command; a failing command is part of the set.
run() {
  local name="$1"
  shift
  (cd "$work" && valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$name.callgrind" \
    "$program" "$@" >/dev/null 2>&1) || true
}
run version --version
run help --help
run validate validate "$example"
run model model "$example" -o "$work/model.json"
run missing validate "$work/missing.vfg"

# Function names as callgrind first names them: "fn=(id) name".
sed -nE 's/^c?fn=\([0-9]+\) (.+)$/\1/p' "$work"/*.callgrind | sort -u >"$work/executed.txt"
# The program's own functions, in its address order.
nm --defined-only "$program" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' | sort >"$work/text.txt"

{
  echo "# Functions that short runs of the program execute, placed first in its"
  echo "# code by the release link; written by scripts/startup-order.sh."
  awk 'NR == FNR { executed[$0] = 1; next } ($2 in executed) && !seen[$2]++ { print $2 }' \
    "$work/executed.txt" "$work/text.txt"
} >"$out"
echo "startup-order: $(($(wc -l <"$out") - 2)) functions in $out"
