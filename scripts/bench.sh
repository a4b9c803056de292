#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks, with OpenCASCADE's OCAF beside them.
# Arguments go to Google Benchmark, as in: scripts/bench.sh --benchmark_filter=Snapshot
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# OCAF with its binary persistence, and the TBB that its CMake targets link. Only the comparison
# of bench/ocaf_bench.cc needs them, so CI does not install them.
ocaf_packages=(libocct-ocaf-dev libtbb-dev)
missing=()
for package in "${ocaf_packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  as_root=()
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

cmake --preset release
cmake --build --preset release
build/release/bench/yrdb_bench "$@"
build/release/bench/yrdb_ocaf_bench "$@"
