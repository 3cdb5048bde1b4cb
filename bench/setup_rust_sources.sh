#!/usr/bin/env bash
# Installs the Debian-packaged Rust crates that rust_recovery_bench reads
# (sources under /usr/share/cargo/registry). Benchmark set-up only; safe to run again.
set -euo pipefail

packages=(librust-syn-dev librust-regex-syntax-dev librust-regex-dev librust-serde-dev librust-nom-dev)

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/debian_packages.sh"
install_missing_packages "${packages[@]}"
