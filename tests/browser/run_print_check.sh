#!/usr/bin/env bash
# Prints documentation projects to PDF with headless Chromium and checks the
# result with poppler's pdfinfo and pdftotext; pictures of the first pages go
# to OUT_DIR (pdftoppm).
#   run_print_check.sh VELLUMFORGE REPO_DIR OUT_DIR printed|starter|showcase
#
#   printed: the fully optioned fixture project: cover page without running
#            header or footer, contents page, one page per chapter, running
#            header texts and "Page k / N" from page 2 on; then the screen and
#            print pages in the browser (print_check.mjs).
#   starter: `init` and `project pdf` of the specification starter: no cover,
#            the title and the contents first, no margin boxes, no page that
#            ends on a code block's caption.
#   showcase: examples/sidecar-showcase: the cover with its image alone on
#            page 1, the contents on page 2.
set -euo pipefail
vellumforge="$1"
repo="$2"
out="$3"
which_project="$4"

for tool in node pdfinfo pdftotext pdftoppm pdfimages; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool not found (run scripts/setup.sh); skipping"
    exit 77
  fi
done
chromium="${VF_CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "$chromium not found (run scripts/setup.sh); skipping"
  exit 77
fi

rm -rf "$out/$which_project"
mkdir -p "$out/$which_project"
work="$out/$which_project"
problems=0
fail() {
  echo "FAIL: $*" >&2
  problems=$((problems + 1))
}

# print_pdf PAGE.html OUT.pdf
print_pdf() {
  local profile
  profile="$(mktemp -d)"
  "$chromium" --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" \
    --no-pdf-header-footer --print-to-pdf="$2" "file://$1" >/dev/null 2>&1 || true
  rm -rf "$profile"
  if [ ! -s "$2" ]; then
    echo "FAIL: Chromium wrote no PDF for $1" >&2
    exit 1
  fi
}

page_text() { pdftotext -layout -f "$2" -l "$2" "$1" - 2>/dev/null; }

case "$which_project" in
printed)
  cp -r "$repo/tests/fixtures/docs/printed" "$work/printed"
  (cd "$work" && "$vellumforge" project pdf printed && "$vellumforge" project html printed)
  pdf="$work/printed.pdf"
  print_pdf "$work/printed/printed.print.html" "$pdf"
  pages="$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')"
  # Cover, contents, then one page for each of the three chapters.
  [ "$pages" = 5 ] || fail "expected 5 pages (cover, contents, 3 chapters), got $pages"
  first="$(page_text "$pdf" 1)"
  grep -q "Widget Print Handbook" <<<"$first" || fail "page 1 does not hold the cover title"
  grep -q "Edition v2026.03.01" <<<"$first" || fail "page 1 does not hold the cover subtitle"
  ! grep -q "Page 1 /" <<<"$first" || fail "page 1 has a running footer"
  ! grep -q -e "Print Team" -e "Draft" <<<"$first" || fail "page 1 has a running footer"
  grep -q "Table of Contents" <<<"$(page_text "$pdf" 2)" || fail "page 2 does not hold the contents"
  chapter=("" "" "" "1 Overview" "2 Design" "3 Operations & <Care>")
  for ((k = 2; k <= pages; k++)); do
    text="$(page_text "$pdf" "$k")"
    grep -q "Page $k / $pages" <<<"$text" || fail "page $k lacks \"Page $k / $pages\""
    grep -q "Ann Writer" <<<"$text" || fail "page $k lacks the running header's author"
    grep -q "Version v2026.03.01" <<<"$text" || fail "page $k lacks the running header's version"
    grep -q "Print Team" <<<"$text" || fail "page $k lacks the footer's owner"
    grep -q 'Draft "final"' <<<"$text" || fail "page $k lacks the footer's status"
    if ((k >= 3 && k <= 5)); then
      grep -qF "${chapter[$k]}" <<<"$text" || fail "page $k does not begin chapter ${chapter[$k]}"
    fi
  done
  pdftoppm -png -r 60 "$pdf" "$work/printed-page"
  export NODE_PATH="$repo/.deps/browser/node_modules${NODE_PATH:+:$NODE_PATH}"
  # The fixture's outline opens groups up to depth 2.
  node "$repo/tests/browser/print_check.mjs" "$work/printed/printed.html" "$work/printed/printed.print.html" 2 \
    "$work" || fail "browser checks of the printed project"
  ;;
starter)
  (cd "$work" && "$vellumforge" init docs >/dev/null && "$vellumforge" project pdf docs)
  pdf="$work/docs.pdf"
  print_pdf "$work/docs/docs.print.html" "$pdf"
  pages="$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')"
  [ "$pages" -gt 20 ] || fail "expected the long starter specification to print on many pages, got $pages"
  first="$(page_text "$pdf" 1)"
  head -n 1 <<<"$first" | grep -q "^ *VFG Specification *$" || fail "page 1 does not begin with the title"
  grep -q "^ *Contents *$" <<<"$first" || fail "page 1 does not hold the contents"
  grep -qi "Introduction" <<<"$first" || fail "the contents do not list the introduction"
  for k in 1 2 "$pages"; do
    ! grep -q "Page $k /" <<<"$(page_text "$pdf" "$k")" || fail "page $k has a margin box footer"
  done
  # A code block's caption ("VFG requirement declaration") keeps with its code.
  for ((k = 1; k <= pages; k++)); do
    last="$(page_text "$pdf" "$k" | grep -v '^[[:space:]]*$' | tail -n 1)"
    ! grep -qE "declaration *$" <<<"$last" || fail "page $k ends on the caption \"${last#"${last%%[! ]*}"}\""
  done
  pdftoppm -png -r 60 -f 1 -l 4 "$pdf" "$work/starter-page"
  ;;
showcase)
  cp -r "$repo/examples/sidecar-showcase" "$work/showcase"
  (cd "$work" && "$vellumforge" project pdf showcase)
  pdf="$work/showcase.pdf"
  print_pdf "$work/showcase/showcase.print.html" "$pdf"
  pages="$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')"
  [ "$pages" -ge 3 ] || fail "expected the cover, the contents and the chapters on 3 pages or more, got $pages"
  first="$(page_text "$pdf" 1)"
  grep -q "Sidecar Showcase" <<<"$first" || fail "page 1 does not hold the cover title"
  ! grep -qi -e "^ *contents *$" -e "introduction" <<<"$first" || fail "the cover shares page 1 with other matter"
  second="$(page_text "$pdf" 2)"
  grep -q "^ *Contents *$" <<<"$second" || fail "page 2 does not hold the contents"
  ! grep -q "The service described here" <<<"$second" || fail "the contents share page 2 with the first chapter"
  pdfimages -list -f 1 -l 1 "$pdf" | awk 'NR > 2' | grep -q . || fail "the cover page shows no image"
  pdftoppm -png -r 60 "$pdf" "$work/showcase-page"
  ;;
*)
  echo "unknown project $which_project" >&2
  exit 2
  ;;
esac

if ((problems > 0)); then
  exit 1
fi
echo "printed $which_project to $pages pages; pictures in $work"
