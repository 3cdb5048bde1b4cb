#!/usr/bin/env bash
# Differential check of `recover rust` against syn: every `.rs` file under
# Debian's crate registry (/usr/share/cargo/registry) is read twice, once by
# `vellumforge recover rust` (as the only source, src/lib.rs, of a scratch
# package named "probe") and once by bench/rust_differential (a small cargo
# program on Debian's syn 1 with proc-macro2 span locations, built offline),
# which prints the facts and notices recovery reports for such a package.
# The two lists are compared line by line. A benchmark, not a test.
#
#   bench/rust_differential.sh [--corpus syn|turbofish] [--jobs N]
#                              [--results DIR] [--registry DIR]
#                              [--no-install] [PROGRAM]
#
# PROGRAM   the program to check (default $VF_PROGRAM, else
#           build/src/cli/vellumforge)
# --corpus  syn (default): the comparison with syn above; turbofish: each
#           file is read by `recover rust` as written and as the cargo
#           program rewrites it (`rust-items --turbofish-types`: `::` before
#           the `<` of every generic argument list of a path in a type
#           position, `Vec<u8>` as `Vec::<u8>`, macro bodies as written),
#           and the two item lists (kind, id, path, start and end line,
#           subject, object; the notices) are compared
# --jobs    files compared at once (default 4)
# --results where the per-file results go (default
#           build/rust_differential/results, emptied first)
# --registry the directory whose .rs files are compared (default
#           /usr/share/cargo/registry; the syn side always builds from there)
#
# It installs the crate sources of bench/rust_corpus_packages.txt and the syn
# crates with scripts/debian_packages.sh, builds the cargo program in
# build/rust_differential (its own CARGO_HOME there points crates-io at the
# registry directory; nothing is fetched), then prints the counts:
#   agree          same facts, spans, function details and notices, or both
#                  refuse the file: two recovered elements share an id (for
#                  example items repeated under different `cfg`), which the
#                  model builder rejects ("not canonical")
#   differ         both read the file, the lists differ (or one side refuses)
#   syn fails      syn cannot parse the file, recovery reads it
#   recovery fails recovery ends with another error (a syntax error, a
#                  timeout), syn reads the file
#   both fail      neither reads it
# RESULTS/summary.tsv has one line per file: category, path below the
# registry, detail (the first difference or the error); RESULTS/diffs/ holds
# the diff of each file that differs (syn's list is "-", recovery's "+");
# RESULTS/counts.txt the counts (while the run goes, RESULTS/progress.tsv
# holds the lines of the files done so far). Each file costs a few short
# processes; the 8,800 files of the registry that
# bench/rust_corpus_packages.txt gives took about 45 minutes at 4 jobs on a
# busy 8-core machine (the turbofish corpus about 26 minutes).
#
# The turbofish corpus counts instead, with the same files and the wall time:
#   read           both read, the same items
#   refused        read as written, the rewritten file is refused (the error
#                  and the source line where reading stopped)
#   differing      both read, the items differ (RESULTS/diffs/ holds the diff,
#                  as written "-", rewritten "+")
#   skipped        the file does not read as written
#   unchanged      nothing to rewrite (no such argument list); not read
#   syn fails      syn cannot parse the file, so nothing is rewritten
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# One file of the turbofish corpus: recovery reads the file as written and as
# the cargo program rewrites it, and the two item lists are compared.
if [ "${1:-}" = "--turbofish-one" ]; then
  set +e
  file="$2"
  rel="${file#"$VF_DIFF_REGISTRY"/}"
  scratch="$(mktemp -d "$VF_DIFF_WORK/one-XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/written/src" "$scratch/turbofish/src"
  printf '[package]\nname = "probe"\nversion = "0.0.0"\n' >"$scratch/written/Cargo.toml"
  cp "$scratch/written/Cargo.toml" "$scratch/turbofish/Cargo.toml"

  tf_rc=0
  timeout 120 "$VF_DIFF_ITEMS" --turbofish-types "$file" >"$scratch/turbofish/src/lib.rs" \
    2>"$scratch/syn.err" || tf_rc=$?
  one_line() { tr '\n\t' '  ' <"$1" | tr -s ' ' | cut -c1-300; }
  if ((tf_rc != 0)); then
    printf 'syn fails\t%s\t%s\n' "$rel" "$(one_line "$scratch/syn.err")"
    exit 0
  fi
  insertions="$(<"$scratch/syn.err")"
  insertions="${insertions#insertions: }"
  # Nothing to insert: both readings are the same text.
  if [ "$insertions" = 0 ]; then
    printf 'unchanged\t%s\t\n' "$rel"
    exit 0
  fi

  # recover NAME: reads package NAME, its error (one line, with the source line
  # where a syntax error stands) in $error.
  recover() {
    local rc=0 at=""
    timeout 120 "$VF_DIFF_PROGRAM" recover rust "$scratch/$1" -o "$scratch/$1.model.json" \
      --recovery-json "$scratch/$1.json" >/dev/null 2>"$scratch/$1.err" || rc=$?
    ((rc == 0)) && return 0
    if ((rc == 124)); then
      error="timeout after 120 s"
    else
      error="$(one_line "$scratch/$1.err")"
      error="${error#Error: }"
      error="${error% }"
      error="${error//"$scratch/$1/src/lib.rs"/$rel}"
    fi
    if [[ "$error" =~ syntax\ error\ at\ line\ ([0-9]+) ]]; then
      at="$(sed -n "${BASH_REMATCH[1]}{p;q}" "$scratch/$1/src/lib.rs" | tr '\t' ' ' | sed 's/^ *//' | cut -c1-160)"
      error="$error | source: $at"
    fi
    return 1
  }
  # Recovery reads a linked source file where it leads, so the file's own
  # bytes are read.
  ln -s "$file" "$scratch/written/src/lib.rs"
  if ! recover written; then
    printf 'skipped\t%s\t%s\n' "$rel" "$error"
    exit 0
  fi
  if ! recover turbofish; then
    printf 'refused\t%s\t%s (%s insertions)\n' "$rel" "$error" "$insertions"
    exit 0
  fi

  # The items, without columns (the inserted `::` shift them): kind, id, path,
  # lines, subject, object; then the notices.
  items='[.facts[] | select(.kind != "crate")
          | [.kind, .id, .rust_path, (.source_span | "\(.start_line)-\(.end_line)"),
             (.subject // "-"), (.object // "-")] | join("\t")]
         + [(.notices // [])[] | ["notice", .code, (.rust_path // "-"), .message] | join("\t")]'
  same="$(jq -r -n --slurpfile a "$scratch/written.json" --slurpfile b "$scratch/turbofish.json" \
    "(\$a[0] | $items) as \$x | (\$b[0] | $items) as \$y | if \$x == \$y then \$x | length else \"differ\" end")"
  if [ "$same" != differ ]; then
    printf 'read\t%s\t%s items, %s insertions\n' "$rel" "$same" "$insertions"
    exit 0
  fi
  jq -r "$items | .[]" "$scratch/written.json" >"$scratch/written.txt"
  jq -r "$items | .[]" "$scratch/turbofish.json" >"$scratch/turbofish.txt"
  out="$VF_DIFF_RESULTS/diffs/$rel.diff"
  mkdir -p "$(dirname "$out")"
  diff -u --label written --label turbofish "$scratch/written.txt" "$scratch/turbofish.txt" >"$out"
  first="$(grep -m1 -E '^[-+][^-+]' "$out" | tr '\t' ' ' | cut -c1-300)"
  printf 'differing\t%s\t%s\n' "$rel" "$first"
  exit 0
fi

# One file: the worker that xargs runs, with its settings in the environment.
if [ "${1:-}" = "--compare-one" ]; then
  # Every outcome is a result line; no failing step may end the worker early.
  set +e
  file="$2"
  rel="${file#"$VF_DIFF_REGISTRY"/}"
  scratch="$(mktemp -d "$VF_DIFF_WORK/one-XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/pkg" "$scratch/pkg/src"
  printf '[package]\nname = "probe"\nversion = "0.0.0"\n' >"$scratch/pkg/Cargo.toml"
  # Recovery reads a linked source file where it leads, so the file's own
  # bytes are read.
  ln -s "$file" "$scratch/pkg/src/lib.rs"

  syn_rc=0
  timeout 120 "$VF_DIFF_ITEMS" --crate probe "$file" >"$scratch/syn.txt" 2>"$scratch/syn.err" || syn_rc=$?
  rec_rc=0
  timeout 120 "$VF_DIFF_PROGRAM" recover rust "$scratch/pkg" -o "$scratch/model.json" \
    --recovery-json "$scratch/recovery.json" >/dev/null 2>"$scratch/rec.err" || rec_rc=$?

  # The report (and the function details of the model) in the form the cargo
  # program prints.
  if ((rec_rc == 0)); then
    jq -r --slurpfile model "$scratch/model.json" '
      ($model[0].elements
        | map(select(.kind == "function")
              | {key: .id,
                 value: ((.properties | map({key: .name, value: .value}) | from_entries)
                         | "\(.invocation) \(.receiver)")})
        | from_entries) as $functions
      | (.facts[] | select(.kind != "crate")
         | ["fact", .kind, .id, .rust_path,
            (.source_span | "\(.start_line):\(.start_column)-\(.end_line):\(.end_column)"),
            (.subject // "-"), (.object // "-"),
            (if .kind == "free_function" or .kind == "trait_function"
             then ($functions[.id] // "?") else "-" end)]
         | join("\t")),
        ((.notices // [])[] | ["notice", .code, (.rust_path // "-"), .message] | join("\t"))
    ' "$scratch/recovery.json" >"$scratch/rec.txt"
  fi

  one_line() { tr '\n\t' '  ' <"$1" | tr -s ' ' | cut -c1-300; }
  syn_err="$(one_line "$scratch/syn.err")"
  syn_err="${syn_err#syn: }"
  if ((rec_rc == 124)); then
    rec_err="timeout after 120 s"
  else
    rec_err="$(one_line "$scratch/rec.err")"
    rec_err="${rec_err#Error: }"
    rec_err="${rec_err//"$scratch/pkg/src/lib.rs"/$rel}"
  fi
  # The source line where recovery stopped, to tell the causes apart.
  rec_at=""
  if [[ "$rec_err" =~ syntax\ error\ at\ line\ ([0-9]+) ]]; then
    rec_at="$(sed -n "${BASH_REMATCH[1]}{p;q}" "$file" | tr '\t' ' ' | sed 's/^ *//' | cut -c1-120)"
    rec_at=" | source: $rec_at"
  fi
  rec_refused=0
  if ((rec_rc != 0)) && [[ "$rec_err" == *"not canonical"* ]]; then rec_refused=1; fi

  differ() {
    local out="$VF_DIFF_RESULTS/diffs/$rel.diff"
    mkdir -p "$(dirname "$out")"
    printf '%s\n' "$1" >"$out"
    if [ -f "$scratch/rec.txt" ]; then
      diff -u --label syn --label recovery "$scratch/syn.txt" "$scratch/rec.txt" >>"$out" || true
    fi
    local first
    first="$(grep -m1 -E '^[-+][^-+]' "$out" | tr '\t' ' ' | cut -c1-300 || true)"
    printf 'differ\t%s\t%s%s\n' "$rel" "$1" "${first:+: $first}"
  }

  if ((syn_rc != 0 && syn_rc != 3)); then
    if ((rec_rc == 0 || rec_refused)); then
      printf 'syn fails\t%s\t%s\n' "$rel" "$syn_err"
    else
      printf 'both fail\t%s\tsyn: %s | recovery: %s%s\n' "$rel" "$syn_err" "$rec_err" "$rec_at"
    fi
  elif ((rec_rc != 0 && !rec_refused)); then
    printf 'recovery fails\t%s\t%s%s\n' "$rel" "$rec_err" "$rec_at"
  elif ((syn_rc == 3 && rec_refused)); then
    printf 'agree\t%s\trefused alike, %s\n' "$rel" "$syn_err"
  elif ((syn_rc == 3)); then
    differ "recovery accepts what syn finds refused ($syn_err)"
  elif ((rec_refused)); then
    differ "recovery refuses, syn finds no repeated id: $rec_err"
  elif cmp -s "$scratch/syn.txt" "$scratch/rec.txt"; then
    printf 'agree\t%s\t\n' "$rel"
  else
    differ "lists differ"
  fi
  exit 0
fi

program="${VF_PROGRAM:-$repo/build/src/cli/vellumforge}"
registry=/usr/share/cargo/registry
jobs=4
results="$repo/build/rust_differential/results"
install=1
corpus=syn
while (($#)); do
  case "$1" in
    --corpus) corpus="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --results) results="$2"; shift 2 ;;
    --registry) registry="$2"; shift 2 ;;
    --no-install) install=0; shift ;;
    -*) echo "usage: $0 [--corpus syn|turbofish] [--jobs N] [--results DIR] [--registry DIR] [--no-install] [PROGRAM]" >&2; exit 2 ;;
    *) program="$1"; shift ;;
  esac
done
case "$corpus" in
  syn) worker=--compare-one ;;
  turbofish) worker=--turbofish-one ;;
  *) echo "rust_differential: no corpus '$corpus' (syn or turbofish)" >&2; exit 2 ;;
esac
if [ ! -x "$program" ]; then
  echo "rust_differential: no program at $program; build it or name it" >&2
  exit 1
fi
program="$(cd "$(dirname "$program")" && pwd)/$(basename "$program")"

if ((install)); then
  mapfile -t packages < <(grep -v -e '^#' -e '^[[:space:]]*$' "$repo/bench/rust_corpus_packages.txt")
  source "$repo/scripts/debian_packages.sh"
  # jq turns the recovery report into lines; the syn crates build the other side.
  install_missing_packages jq "${packages[@]}" librust-syn-dev librust-proc-macro2-dev librust-quote-dev \
    librust-unicode-ident-dev
fi

# Build the cargo program offline in its own directory: a copy of the sources
# (so Cargo.lock, resolved against whatever the registry holds, stays out of
# the repository) and a CARGO_HOME whose configuration replaces crates-io by
# the registry directory.
cargo="${CARGO:-}"
if [ -z "$cargo" ]; then
  if [ -x "$HOME/.cargo/bin/cargo" ]; then cargo="$HOME/.cargo/bin/cargo"; else cargo=cargo; fi
fi
build="$repo/build/rust_differential"
mkdir -p "$build/cargo_home" "$build/crate/src"
cat >"$build/cargo_home/config.toml" <<EOF
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
EOF
cp "$repo/bench/rust_differential/Cargo.toml" "$build/crate/Cargo.toml"
cp "$repo"/bench/rust_differential/src/*.rs "$build/crate/src/"
echo "rust_differential: building the syn side (offline)" >&2
CARGO_HOME="$build/cargo_home" "$cargo" build --release --offline --quiet \
  --manifest-path "$build/crate/Cargo.toml" --target-dir "$build/target"
items="$build/target/release/rust-items"

rm -rf "$results"
mkdir -p "$results/diffs"
work="$(mktemp -d /tmp/vf-rust-differential-XXXXXX)"
trap 'rm -rf "$work"' EXIT

export VF_DIFF_REGISTRY="$registry" VF_DIFF_WORK="$work" VF_DIFF_ITEMS="$items" \
  VF_DIFF_PROGRAM="$program" VF_DIFF_RESULTS="$results"
if [ "$corpus" = syn ]; then
  echo "rust_differential: comparing $program with syn over $registry ($jobs at once)" >&2
else
  echo "rust_differential: reading $registry with $program as written and with a turbofish in every type path ($jobs at once)" >&2
fi
started=$SECONDS
find -L "$registry" -type f -name '*.rs' -print0 | sort -z |
  xargs -0 -r -n 1 -P "$jobs" bash "$repo/bench/rust_differential.sh" "$worker" |
  tee "$results/progress.tsv" | sort -t $'\t' -k2,2 >"$results/summary.tsv"
rm "$results/progress.tsv"
elapsed=$((SECONDS - started))

count() { awk -F '\t' -v c="$1" '$1 == c' "$results/summary.tsv" | wc -l; }
total=$(wc -l <"$results/summary.tsv")
{
  echo "files: $total"
  if [ "$corpus" = syn ]; then
    refused=$(awk -F '\t' '$1 == "agree" && $3 ~ /^refused alike/' "$results/summary.tsv" | wc -l)
    echo "agree: $(count agree) (of which refused alike for repeated ids: $refused)"
    echo "differ: $(count differ)"
    echo "syn fails: $(count 'syn fails')"
    echo "recovery fails: $(count 'recovery fails')"
    echo "both fail: $(count 'both fail')"
  else
    echo "read: $(count read)"
    echo "refused: $(count refused)"
    echo "differing: $(count differing)"
    echo "skipped, not read as written: $(count skipped)"
    echo "unchanged, no type path with generic arguments: $(count unchanged)"
    echo "syn fails: $(count 'syn fails')"
    echo "wall time: $((elapsed / 60)) min $((elapsed % 60)) s at $jobs jobs"
  fi
} | tee "$results/counts.txt"
echo "per-file results: $results/summary.tsv, differences: $results/diffs/" >&2
