#!/usr/bin/env bash
# Installs what is missing, builds the optimised library and the example module, and runs the
# example with N nodes and N elements (100,000 by default) in build/example-run/, where its part
# file and schema baseline stay for the next run.
# As in: scripts/example.sh 2000
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target yrdb_mesh_example
build/release/examples/yrdb_mesh_example "${1:-100000}" build/example-run
