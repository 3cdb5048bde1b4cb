#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on a bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh release

example=examples/order-service.vfg
out=build/examples
mkdir -p "$out"
cp "$example" "$out/"
./build/src/cli/vellumforge model "$out/order-service.vfg"
echo "wrote $out/order-service.canonical_system_model.json (Canonical System Model of $example)"
./build/src/cli/vellumforge model "$out/order-service.vfg" --format text
