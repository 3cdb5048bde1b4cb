#!/usr/bin/env bash
# Renders the bundled order-service example with the themed fixture's sidecar
# and checks the page in headless Chromium (page_check.mjs).
#   run_page_check.sh VELLUMFORGE REPO_DIR OUT_DIR
set -euo pipefail
vellumforge="$1"
repo="$2"
out="$3"
mkdir -p "$out"
"$vellumforge" project html "$repo/examples/order-service.vfg" \
  --sidecar "$repo/tests/fixtures/docs/themed/SIDECAR/sidecar.yaml" -o "$out/order-service.html"
if ! command -v node >/dev/null; then
  echo "node not found; skipping"
  exit 77
fi
export NODE_PATH="$repo/.deps/browser/node_modules${NODE_PATH:+:$NODE_PATH}"
exec node "$repo/tests/browser/page_check.mjs" "$out/order-service.html" "$out/order-service.png"
