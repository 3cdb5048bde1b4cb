#!/usr/bin/env bash
# Installs the Debian-packaged Rust crates that rust_recovery_bench reads
# (sources under /usr/share/cargo/registry). Benchmark set-up only; safe to run again.
set -euo pipefail

packages=(librust-syn-dev librust-regex-syntax-dev librust-regex-dev librust-serde-dev librust-nom-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi
