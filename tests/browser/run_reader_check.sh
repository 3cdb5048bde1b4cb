#!/usr/bin/env bash
# Renders a documentation project's screen and print pages and checks them as
# a reader sees them (reader_check.mjs): phone and desktop layout, headings
# reached through the outline, print media. Screenshots go to OUT_DIR/<project>.
#   run_reader_check.sh VELLUMFORGE REPO_DIR OUT_DIR starter|showcase
#
#   starter:  `init docs` (the specification starter), then `project html` and
#             `project pdf`.
#   showcase: a copy of examples/sidecar-showcase, the same two builds.
set -euo pipefail
vellumforge="$1"
repo="$2"
out="$3"
which_project="$4"

if ! command -v node >/dev/null; then
  echo "node not found (run scripts/setup.sh); skipping"
  exit 77
fi

work="$out/$which_project"
rm -rf "$work"
mkdir -p "$work"
case "$which_project" in
starter)
  name=docs
  (cd "$work" && "$vellumforge" init docs >/dev/null)
  ;;
showcase)
  name=showcase
  cp -r "$repo/examples/sidecar-showcase" "$work/$name"
  ;;
*)
  echo "unknown project $which_project" >&2
  exit 2
  ;;
esac
(cd "$work" && "$vellumforge" project html "$name" && "$vellumforge" project pdf "$name")

export NODE_PATH="$repo/.deps/browser/node_modules${NODE_PATH:+:$NODE_PATH}"
exec node "$repo/tests/browser/reader_check.mjs" "$work/$name/$name.html" "$work/$name/$name.print.html" "$work"
