#!/usr/bin/env bash
# Installs the build and test dependencies that are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libyaml-dev nlohmann-json3-dev libpcre2-dev libicu-dev libtomlplusplus-dev
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev llvm
  librust-itertools-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# C sources of the Rust parser (tree-sitter core and its Rust grammar), from the
# npm registry at the versions locked in deps/tree-sitter, into a git-ignored
# folder outside the sources; CMake compiles them. Reinstalled only when the
# lockfile changes.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ts_src="$repo_root/deps/tree-sitter"
ts_dest="$repo_root/build-deps/tree-sitter"
if ! command -v npm >/dev/null; then
  echo "setup: npm is needed to install the tree-sitter sources; install Node.js with npm" >&2
  exit 1
fi
if ! cmp -s "$ts_src/package-lock.json" "$ts_dest/package-lock.json" ||
   [ ! -f "$ts_dest/node_modules/tree-sitter-rust/src/parser.c" ]; then
  echo "setup: installing tree-sitter sources into $ts_dest"
  mkdir -p "$ts_dest"
  cp "$ts_src/package.json" "$ts_src/package-lock.json" "$ts_src/.npmrc" "$ts_dest/"
  (cd "$ts_dest" && npm ci --ignore-scripts --no-audit --no-fund)
fi
