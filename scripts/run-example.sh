#!/usr/bin/env bash
# Installs what building the program needs (scripts/setup.sh --program), builds
# only the program and runs it on a bundled example. The tests' tools (cargo,
# Chromium, ...) are left to scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --program
bash scripts/build.sh program

program=build/src/cli/vellumforge
example=examples/order-service.vfg
out=build/examples
mkdir -p "$out"
cp "$example" "$out/"
"$program" model "$out/order-service.vfg"
"$program" model "$out/order-service.vfg" --format text
echo "ran $program (put $PWD/build/src/cli on PATH to call it vellumforge): wrote $out/order-service.canonical_system_model.json, the Canonical System Model of $example"
