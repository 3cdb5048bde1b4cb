#!/usr/bin/env bash
# Configures and builds one build tree (the release tree with its benchmarks,
# built but not run). Usage: scripts/build.sh [release|asan]
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release) dir=build; extra=(-DCMAKE_BUILD_TYPE=Release -DVF_BUILD_BENCH=ON) ;;
  asan) dir=build-asan; extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVF_SANITIZE=ON) ;;
  *) echo "usage: scripts/build.sh [release|asan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja -DVF_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$dir"
