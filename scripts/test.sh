#!/usr/bin/env bash
# Installs what is missing, builds under the sanitizers and runs every test, then runs each test
# program again, its tests repeated and shuffled in one process, to catch state that one test leaves
# to the next.
# Arguments go to ctest, as in: scripts/test.sh -R FieldStore
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug --parallel "$(nproc)" "$@"

for program in build/debug/tests/*_tests; do
  if ! log=$("$program" --gtest_repeat=3 --gtest_shuffle --gtest_brief=1 2>&1); then
    echo "$log" >&2
    echo "$program fails when its tests are repeated and shuffled" >&2
    exit 1
  fi
done
