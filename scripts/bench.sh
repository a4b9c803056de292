#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks.
# Arguments go to Google Benchmark, as in: scripts/bench.sh --benchmark_filter=Snapshot
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
build/release/bench/yrdb_bench "$@"
