#!/usr/bin/env bash
# Builds the libFuzzer targets (build-asan/, clang++ with ASan + UBSan; the tree
# of `scripts/build.sh asan`, which the sanitized tests share) and runs each for
# a bounded time. Fails when any target reports a finding (crash,
# sanitizer report, leak, timeout or out-of-memory) or is stopped by a signal;
# the input that caused a finding is kept under build-asan/findings/<target>/.
#
# Usage: scripts/fuzz.sh [--seconds N] [--parallel P] [--no-build] [target ...]
#   --seconds N   time per target (default 30)
#   --parallel P  targets run at once (default: half the cores)
#   --no-build    use the targets already built (scripts/build.sh asan builds them)
#   target        a subset of: extract_mixed extract_standalone narrative
#                 parse_vfg compile model_json cli recovery_report rust_source
#                 rust_projection_json yaml_plain
#                 (default: all)
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs. Inputs a run finds
# interesting are kept in build-asan/corpus/<target>/ and reused by the next
# run; fuzz/corpus/<target>/ holds the committed seeds. The targets read YAML
# with a lower limit of alias copies than the program (fuzz/CMakeLists.txt).
set -euo pipefail

all_targets=(extract_mixed extract_standalone narrative parse_vfg compile model_json cli recovery_report rust_source rust_projection_json yaml_plain)
dir=build-asan

dictionary() {
  case "$1" in
    model_json) echo fuzz/model_json.dict ;;
    recovery_report) echo fuzz/recovery_report.dict ;;
    cli) echo fuzz/cli.dict ;;
    rust_source) echo fuzz/rust.dict ;;
    *) echo fuzz/vfg.dict ;;
  esac
}

# Longest input: room for lines beyond the 10000-character limit, nesting beyond
# the depth limits and the deepest model seed; argument vectors stay short.
max_len() {
  case "$1" in
    cli) echo 4096 ;;
    model_json) echo 131072 ;;
    *) echo 24576 ;;
  esac
}

# One target for `seconds`; its exit status lands in logs/<target>.status.
run_target() {
  local t=$1 seconds=$2
  local work=$dir/corpus/$t findings=$dir/findings/$t log=$dir/logs/$t.log
  rm -rf "$findings"
  mkdir -p "$work" "$findings" "$dir/logs"
  local status=0
  # -timeout: one input running longer is a hang; the outer timeout only guards
  # against the fuzzer itself not stopping.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout --kill-after=30 $((seconds + 300)) "$dir/fuzz/fuzz_$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -dict="$(dictionary "$t")" -max_len="$(max_len "$t")" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  echo "$status" >"$dir/logs/$t.status"
}

main() {
  cd "$(dirname "$0")/.."
  local seconds=30 parallel=$(( $(nproc) / 2 )) build=1 targets=() t
  (( parallel >= 1 )) || parallel=1
  while (($#)); do
    case "$1" in
      --seconds) seconds=$2; shift 2 ;;
      --parallel) parallel=$2; shift 2 ;;
      --no-build) build=0; shift ;;
      -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; return 0 ;;
      -*) echo "fuzz.sh: unknown option $1" >&2; return 2 ;;
      *) targets+=("$1"); shift ;;
    esac
  done
  ((${#targets[@]})) || targets=("${all_targets[@]}")
  for t in "${targets[@]}"; do
    [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "fuzz.sh: unknown target $t" >&2; return 2; }
  done

  if ((build)); then
    bash scripts/build.sh asan "${targets[@]/#/fuzz_}"
  fi

  local running=0
  for t in "${targets[@]}"; do
    rm -f "$dir/logs/$t.status"
    if ((running >= parallel)); then
      wait -n
      running=$((running - 1))
    fi
    run_target "$t" "$seconds" &
    running=$((running + 1))
  done
  wait

  local failed=0 status result execs corpus log f
  printf '%-20s %-11s %12s %8s\n' target result executions corpus
  for t in "${targets[@]}"; do
    log=$dir/logs/$t.log
    status=$(cat "$dir/logs/$t.status" 2>/dev/null || echo missing)
    case "$status" in
      0) result=ok ;;
      72) result=interrupted; failed=1 ;;  # libFuzzer's status after SIGINT or SIGTERM
      *) result=FINDING; failed=1 ;;
    esac
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(find "$dir/corpus/$t" -type f | wc -l)
    printf '%-20s %-11s %12s %8s\n' "$t" "$result" "${execs:-?}" "$corpus"
  done
  ((failed)) || { echo "fuzz: ${#targets[@]} targets, ${seconds} s each, no findings"; return 0; }

  for t in "${targets[@]}"; do
    [[ $(cat "$dir/logs/$t.status" 2>/dev/null) == 0 ]] && continue
    echo
    echo "== $t (log $dir/logs/$t.log) =="
    grep -E 'ERROR|WARNING|SUMMARY|property broken|Test unit written|deadly signal|timeout|interrupted' \
      "$dir/logs/$t.log" | head -20 || true
    for f in "$dir/findings/$t"/*; do
      [[ -e $f ]] && echo "reproduce: $dir/fuzz/fuzz_$t $f"
    done
  done
  return 1
}

# The whole script is read before it runs, so editing it mid-run is harmless.
main "$@"; exit
