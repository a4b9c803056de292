#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks, with OpenCASCADE's OCAF beside them.
# Arguments go to Google Benchmark, as in: scripts/bench.sh --benchmark_filter=Snapshot
set -euo pipefail
cd "$(dirname "$0")/.."

# OCAF with its binary persistence, and the TBB that its CMake targets link. Only the comparison
# of bench/ocaf_bench.cc needs them, so CI does not install them.
scripts/install-deps.sh libocct-ocaf-dev libtbb-dev
cmake --preset release
cmake --build --preset release
build/release/bench/yrdb_bench "$@"
build/release/bench/yrdb_ocaf_bench "$@"
