#!/usr/bin/env bash
# Installs what is missing, checks the source layout (clang-format), builds, and
# runs every test: once in the release build and once under AddressSanitizer +
# UndefinedBehaviorSanitizer; then a short fuzzing pass (scripts/fuzz.sh, 30
# seconds per target, as many at once as there are cores). One sanitized build
# (build-asan/, clang) serves both the tests and the fuzz targets; the release
# build leaves out the benchmarks, which no step here runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/check-format.sh
jobs=$(nproc)

bash scripts/build.sh release --no-bench
ctest --test-dir build --output-on-failure -j "$jobs"

bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/fuzz.sh --no-build --seconds 30 --parallel "$jobs"
