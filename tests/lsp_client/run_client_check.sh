#!/usr/bin/env bash
# Runs the real-client check (client_check.mjs) against the built program, with
# the protocol packages that scripts/setup.sh installs into .deps/lsp-client.
#   run_client_check.sh VELLUMFORGE REPO_DIR
set -euo pipefail
vellumforge="$1"
repo="$2"
if ! command -v node >/dev/null; then
  echo "node not found; skipping"
  exit 77
fi
export NODE_PATH="$repo/.deps/lsp-client/node_modules${NODE_PATH:+:$NODE_PATH}"
exec node "$repo/tests/lsp_client/client_check.mjs" "$vellumforge"
