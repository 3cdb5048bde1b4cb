#!/usr/bin/env bash
# Writes SVG graphs (the recovered fixture with vscode and file source links
# below a directory whose name needs escaping, names with control characters,
# and the bundled order-service example in both layouts) and checks them in
# headless Chromium (graph_check.mjs).
#   run_graph_check.sh VELLUMFORGE REPO_DIR OUT_DIR
set -euo pipefail
vellumforge="$1"
repo="$2"
out="$3"
rm -rf "$out"
mkdir -p "$out"
sources="$out/my shop#1"
mkdir -p "$sources"
fixtures="$repo/tests/fixtures/cli/project_graph"
cp "$fixtures/recovered.canonical_system_model.json" "$fixtures/rust.recovery.json" "$sources/"
model="$sources/recovered.canonical_system_model.json"
"$vellumforge" project graph "$model" --format svg --source-links vscode --svg-output "$out/recovered.vscode.svg"
"$vellumforge" project graph "$model" --format svg --source-links file --aggregate-names on \
  --svg-output "$out/recovered.file.svg"
"$vellumforge" project graph "$repo/tests/fixtures/browser/control.vfg" --format svg --edges on \
  --svg-output "$out/control.svg"
"$vellumforge" project graph "$repo/examples/order-service.vfg" --format svg \
  --svg-output "$out/order-service.hierarchy.svg"
"$vellumforge" project graph "$repo/examples/order-service.vfg" --format svg --layout gravity \
  --svg-output "$out/order-service.gravity.svg"
if ! command -v node >/dev/null; then
  echo "node not found; skipping"
  exit 77
fi
export NODE_PATH="$repo/.deps/browser/node_modules${NODE_PATH:+:$NODE_PATH}"
exec node "$repo/tests/browser/graph_check.mjs" "$out" "$(cd "$sources" && pwd -P)"
