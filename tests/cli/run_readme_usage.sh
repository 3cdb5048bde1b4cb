#!/usr/bin/env bash
# Runs the command lines of the README's Usage block, in order, in an empty
# scratch directory with the built program first on PATH, so that the README
# cannot drift from the program. Each line must succeed; every file that its
# comment says it "writes" must exist afterwards. `vellumforge lsp` waits for a
# client and is left out; `cargo` lines are left out when no cargo is found
# (neither on PATH nor in ~/.cargo/bin).
#   run_readme_usage.sh VELLUMFORGE README WORK_DIR
set -euo pipefail
vellumforge="$1"
readme="$2"
work="$3"

# Lines of the first ```sh block after "## Usage", with a line of comments only
# (indented "# ...") joined to the command line before it.
extract() {
  awk '
    /^## Usage$/ { in_usage = 1; next }
    in_usage && /^## / { exit }
    in_usage && !in_block && /^```sh$/ { in_block = 1; next }
    in_block && /^```$/ { exit }
    in_block && /^[[:space:]]+#/ { sub(/^[[:space:]]+#/, "#"); if (n) lines[n] = lines[n] " " $0; next }
    in_block && NF { lines[++n] = $0 }
    END { for (i = 1; i <= n; i++) print lines[i] }
  ' "$1"
}

# The files a line's comment promises: the path-like words after "writes",
# through "and", joined comment marks and trailing punctuation, up to the
# first other word.
promised_files() {
  local comment=$1 word collecting=0
  for word in $comment; do
    if [[ $word == writes ]]; then collecting=1; continue; fi
    ((collecting)) || continue
    [[ $word == and || $word == "#" ]] && continue
    word=${word%[,:;)]}
    if [[ $word =~ ^[A-Za-z0-9_./-]+\.(json|txt|svg|html|rs|vfg|toml|md)$ ]]; then
      printf '%s\n' "$word"
    else
      collecting=0
    fi
  done
}

cargo_dir=
if command -v cargo >/dev/null; then
  cargo_dir=$(dirname "$(command -v cargo)")
elif [[ -n ${HOME:-} && -x $HOME/.cargo/bin/cargo ]]; then
  cargo_dir=$HOME/.cargo/bin
fi

# The lines run in $work/run, which starts empty; each line's output goes to
# $work/line.out.
rm -rf "$work"
run_dir=$work/run
log=$work/line.out
mkdir -p "$run_dir"
bin_dir=$(cd "$(dirname "$vellumforge")" && pwd)
[[ $(basename "$vellumforge") == vellumforge ]] || { echo "not the program vellumforge: $vellumforge" >&2; exit 2; }
export PATH="$bin_dir${cargo_dir:+:$cargo_dir}:$PATH"

mapfile -t lines < <(extract "$readme")
((${#lines[@]} >= 10)) || { echo "README: no Usage block with command lines found in $readme" >&2; exit 1; }

ran=0 skipped=0
for line in "${lines[@]}"; do
  command=${line%%[[:space:]]#*}
  comment=
  [[ $line =~ [[:space:]]# ]] && comment=${line#*[[:space:]]#}
  command=${command%"${command##*[![:space:]]}"}
  case "$command" in
    "vellumforge lsp"*) skipped=$((skipped + 1)); echo "skip (waits for a client): $command"; continue ;;
    cargo*)
      if [[ -z $cargo_dir ]]; then skipped=$((skipped + 1)); echo "skip (no cargo): $command"; continue; fi ;;
  esac
  echo "run: $command"
  if ! (cd "$run_dir" && bash -euo pipefail -c "$command") >"$log" 2>&1; then
    echo "README Usage line failed: $command" >&2
    cat "$log" >&2
    exit 1
  fi
  while IFS= read -r file; do
    [[ -e $run_dir/$file ]] || { echo "README Usage line did not write $file: $command" >&2; exit 1; }
  done < <(promised_files "$comment")
  ran=$((ran + 1))
done
echo "README Usage: $ran lines ran, $skipped skipped"
