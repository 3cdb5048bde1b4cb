#!/usr/bin/env bash
# Configures and builds one build tree. Usage: scripts/build.sh [release|asan|program]
#   release  build/: the program, the tests and the benchmarks (built, not run)
#   asan     build-asan/: the program and the tests under AddressSanitizer and
#            UndefinedBehaviorSanitizer
#   program  build/: only the program, build/src/cli/vellumforge (what
#            scripts/setup.sh --program installs is enough); a later release
#            build in the same tree reuses its objects
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
target=()
case "$flavour" in
  release) dir=build; extra=(-DCMAKE_BUILD_TYPE=Release -DVF_BUILD_TESTS=ON -DVF_BUILD_BENCH=ON) ;;
  asan) dir=build-asan; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVF_SANITIZE=ON -DVF_BUILD_TESTS=ON) ;;
  program)
    dir=build; target=(--target vellumforge)
    extra=(-DCMAKE_BUILD_TYPE=Release -DVF_BUILD_TESTS=OFF -DVF_BUILD_BENCH=OFF) ;;
  *) echo "usage: scripts/build.sh [release|asan|program]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja -DVF_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$dir" "${target[@]}"
