#!/usr/bin/env bash
# Installs the build and test dependencies that are missing. Safe to run again.
#   scripts/setup.sh            everything: the program's needs and the tests'
#   scripts/setup.sh --program  only what building the program needs
set -euo pipefail

case "${1:-}" in
  "") program_only=0 ;;
  --program) program_only=1 ;;
  *) echo "usage: scripts/setup.sh [--program]" >&2; exit 2 ;;
esac

# The program: compilers, CMake and Ninja, the linker lld and the libraries it
# links.
packages=(
  build-essential cmake ninja-build pkg-config lld
  libyaml-dev nlohmann-json3-dev libpcre2-dev libicu-dev libtomlplusplus-dev libmimalloc-dev
)
# The tests, benchmarks, fuzzing and format check: GoogleTest, Google Benchmark,
# clang with libFuzzer, clang-format, Chromium and poppler for the pages, and a
# Debian Rust crate that the recovery tests read; valgrind for
# scripts/startup-order.sh.
test_packages=(
  libgtest-dev googletest libbenchmark-dev valgrind
  clang libclang-rt-14-dev llvm clang-format
  chromium fonts-dejavu-core poppler-utils
  librust-itertools-dev
)
if ((!program_only)); then packages+=("${test_packages[@]}"); fi

# npm fetches the Rust parser's C sources, and Node drives the browser tests; a
# machine that has them from elsewhere keeps its own (Debian's npm package
# conflicts with other Node builds).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

source "$(dirname "${BASH_SOURCE[0]}")/debian_packages.sh"
install_missing_packages "${packages[@]}"

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# C sources of the Rust parser (tree-sitter core and its Rust grammar), from the
# npm registry at the versions locked in deps/tree-sitter, into a git-ignored
# folder outside the sources; CMake compiles them. Reinstalled only when the
# lockfile changes.
ts_src="$repo/deps/tree-sitter"
ts_dest="$repo/.deps/tree-sitter"
if ! cmp -s "$ts_src/package-lock.json" "$ts_dest/package-lock.json" ||
   [ ! -f "$ts_dest/node_modules/tree-sitter-rust/src/parser.c" ]; then
  echo "setup: installing tree-sitter sources into $ts_dest"
  mkdir -p "$ts_dest"
  cp "$ts_src/package.json" "$ts_src/package-lock.json" "$ts_src/.npmrc" "$ts_dest/"
  (cd "$ts_dest" && npm ci --ignore-scripts --no-audit --no-fund)
fi

# What follows serves only the tests.
if ((program_only)); then exit 0; fi

# Generated Rust is checked with Cargo 1.85 or later (edition 2024). Debian's
# cargo is too old; a rustup installation under ~/.cargo/bin is used when PATH
# has none.
cargo_bin="$(command -v cargo || true)"
if [ -z "$cargo_bin" ] && [ -x "$HOME/.cargo/bin/cargo" ]; then cargo_bin="$HOME/.cargo/bin/cargo"; fi
if [ -z "$cargo_bin" ]; then
  echo "setup: cargo >= 1.85 is required to check generated Rust; install it with rustup (https://rustup.rs)" >&2
  echo "setup: (only the tests need it: scripts/run-example.sh and scripts/setup.sh --program do not)" >&2
  exit 1
fi
cargo_version="$("$cargo_bin" --version | awk '{print $2}')"
cargo_major="${cargo_version%%.*}"
cargo_minor="${cargo_version#*.}"
cargo_minor="${cargo_minor%%.*}"
if [ "$cargo_major" -lt 1 ] || { [ "$cargo_major" -eq 1 ] && [ "$cargo_minor" -lt 85 ]; }; then
  echo "setup: cargo $cargo_version at $cargo_bin is too old; 1.85 or later is required (edition 2024)" >&2
  exit 1
fi

# npm packages of the browser tests, from the committed lock file, into a
# git-ignored folder outside the sources (tests find it as .deps/browser).
browser_deps="$repo/.deps/browser"
if ! cmp -s "$repo/tests/browser/package-lock.json" "$browser_deps/package-lock.json" ||
   [ ! -d "$browser_deps/node_modules/playwright-core" ]; then
  echo "setup: installing the browser test packages into $browser_deps"
  mkdir -p "$browser_deps"
  cp "$repo/tests/browser/package.json" "$repo/tests/browser/package-lock.json" "$browser_deps/"
  (cd "$browser_deps" && npm ci --ignore-scripts --no-audit --no-fund)
fi

# npm packages of the language-server client test, the same way (.deps/lsp-client).
lsp_client_deps="$repo/.deps/lsp-client"
if ! cmp -s "$repo/tests/lsp_client/package-lock.json" "$lsp_client_deps/package-lock.json" ||
   [ ! -d "$lsp_client_deps/node_modules/vscode-languageserver-protocol" ]; then
  echo "setup: installing the language-server client packages into $lsp_client_deps"
  mkdir -p "$lsp_client_deps"
  cp "$repo/tests/lsp_client/package.json" "$repo/tests/lsp_client/package-lock.json" "$lsp_client_deps/"
  (cd "$lsp_client_deps" && npm ci --ignore-scripts --no-audit --no-fund)
fi
