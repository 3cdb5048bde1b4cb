#!/usr/bin/env bash
# Configures and builds one build tree.
# Usage: scripts/build.sh [release [--no-bench]|asan|program] [target ...]
#   release  build/: the program, the tests and the benchmarks (built, not run);
#            with --no-bench without the benchmarks (what scripts/test.sh runs)
#   asan     build-asan/ (clang): the program and the tests under AddressSanitizer
#            and UndefinedBehaviorSanitizer, and the libFuzzer targets of
#            scripts/fuzz.sh; the libraries carry the fuzzer's coverage
#            instrumentation, and debug information is line tables only
#            (enough for file:line in the sanitizers' stack traces)
#   program  build/: only the program, build/src/cli/vellumforge (what
#            scripts/setup.sh --program installs is enough); a later release
#            build in the same tree reuses its objects
#   target   build only these targets of the tree (default: all of it)
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
(($#)) && shift
bench=ON
if [[ $flavour == release && ${1:-} == --no-bench ]]; then
  bench=OFF
  shift
fi
targets=("$@")
case "$flavour" in
  release) dir=build; extra=(-DCMAKE_BUILD_TYPE=Release -DVF_BUILD_TESTS=ON -DVF_BUILD_BENCH="$bench") ;;
  asan)
    dir=build-asan
    sanitized_flags="-O1 -gline-tables-only -DNDEBUG"
    extra=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$sanitized_flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitized_flags"
      -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld
      -DVF_SANITIZE=ON -DVF_BUILD_FUZZ=ON -DVF_BUILD_TESTS=ON) ;;
  program)
    dir=build; ((${#targets[@]})) || targets=(vellumforge)
    extra=(-DCMAKE_BUILD_TYPE=Release -DVF_BUILD_TESTS=OFF -DVF_BUILD_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh [release [--no-bench]|asan|program] [target ...]" >&2; exit 2 ;;
esac

# A tree that an older version of this script configured with g++ starts afresh.
if [[ $flavour == asan && -f $dir/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -G Ninja -DVF_WERROR=ON "${extra[@]}" >/dev/null
if ((${#targets[@]})); then
  cmake --build "$dir" --target "${targets[@]}"
else
  cmake --build "$dir"
fi
