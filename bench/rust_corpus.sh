#!/usr/bin/env bash
# Runs `recover rust` on every crate that Debian ships as sources under
# /usr/share/cargo/registry, after installing the packages listed in
# bench/rust_corpus_packages.txt (with what they pull in). Prints one line per
# crate (ok with its CPU time and peak memory, not canonical, no src, parse
# failure with file and position, or another error), the crate that took the
# most CPU time, the highest peak, and a summary. A benchmark, not a test.
#
#   bench/rust_corpus.sh [--binary PATH] [--keep DIR] [--no-install] [--registry DIR]
#
# --binary  the program to run (default build/src/cli/vellumforge)
# --keep    keeps each crate's model and report as DIR/<crate>/model.json and
#           DIR/<crate>/recovery.json, so two builds' outputs can be compared
#           with `diff -r`
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$repo/build/src/cli/vellumforge"
registry=/usr/share/cargo/registry
keep=""
install=1
while (($#)); do
  case "$1" in
    --binary) binary="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --registry) registry="$2"; shift 2 ;;
    --no-install) install=0; shift ;;
    *) echo "usage: $0 [--binary PATH] [--keep DIR] [--no-install] [--registry DIR]" >&2; exit 2 ;;
  esac
done
if [ ! -x "$binary" ]; then
  echo "rust_corpus: no program at $binary; build it or give --binary" >&2
  exit 1
fi

if [ ! -x /usr/bin/time ]; then
  echo "rust_corpus: GNU time (/usr/bin/time, Debian package time) measures each run; install it" >&2
  exit 1
fi

if ((install)); then
  mapfile -t packages < <(grep -v -e '^#' -e '^[[:space:]]*$' "$repo/bench/rust_corpus_packages.txt")
  source "$repo/scripts/debian_packages.sh"
  install_missing_packages "${packages[@]}"
fi

work="$(mktemp -d /tmp/vf-rust-corpus-XXXXXX)"
trap 'rm -rf "$work"' EXIT

ok=0 not_canonical=0 no_src=0 parse_failure=0 other=0 total=0
slowest_crate="" slowest_ms=0 peak_crate="" peak_kib=0
shopt -s nullglob
for dir in "$registry"/*/; do
  dir="${dir%/}"
  crate="$(basename "$dir")"
  out="$work/out"
  if [ -n "$keep" ]; then out="$keep/$crate"; fi
  rm -rf "$out"
  mkdir -p "$out"
  total=$((total + 1))
  # CPU time (user + system) and peak resident memory of the run, measured by
  # GNU time; the machine's load does not change them much.
  if /usr/bin/time -f '%U %S %M' -o "$work/time" "$binary" recover rust "$dir" -o "$out/model.json" \
      --recovery-json "$out/recovery.json" >/dev/null 2>"$work/err"; then
    status=0
  else
    status=$?
  fi
  read -r user sys kib < <(tail -n 1 "$work/time")
  ms=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
  if ((ms > slowest_ms)); then slowest_ms=$ms slowest_crate=$crate; fi
  if ((kib > peak_kib)); then peak_kib=$kib peak_crate=$crate; fi
  err="$(tr '\n' ' ' <"$work/err" | tr -s ' ')"
  if ((status == 0)); then
    ok=$((ok + 1))
    echo "$crate: ok (${ms} ms CPU, $((kib / 1024)) MiB peak)"
  elif [[ "$err" == *"recovered model is not canonical"* ]]; then
    not_canonical=$((not_canonical + 1))
    echo "$crate: not canonical"
  elif [[ "$err" == *"expects a src directory"* ]]; then
    no_src=$((no_src + 1))
    echo "$crate: no src"
  elif [[ "$err" =~ failed\ to\ parse\ Rust\ source\ ([^ ]+).*(line\ [0-9]+,\ column\ [0-9]+) ]]; then
    parse_failure=$((parse_failure + 1))
    echo "$crate: parse failure ${BASH_REMATCH[1]#"$dir/"} ${BASH_REMATCH[2]}"
  else
    other=$((other + 1))
    echo "$crate: error ${err#Error: }"
  fi
done

echo "most CPU time: $slowest_crate (${slowest_ms} ms)"
echo "highest peak: $peak_crate ($((peak_kib / 1024)) MiB)"
echo "crates: $total, ok: $ok, not canonical: $not_canonical, no src: $no_src, parse failure: $parse_failure, other error: $other"
