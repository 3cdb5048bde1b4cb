#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it on a bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh release

example=examples/order-service.vfg
out=build/examples
mkdir -p "$out"
./build/src/cli/vellumforge build-semantic "$example" -o "$out/order-service.semantic_ast.json"
echo "wrote $out/order-service.semantic_ast.json"
