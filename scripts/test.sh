#!/usr/bin/env bash
# Installs what is missing, builds under the sanitizers and runs every test.
# Arguments go to ctest, as in: scripts/test.sh -R FieldStore
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug --parallel "$(nproc)" "$@"
