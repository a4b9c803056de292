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

# A locale that writes numbers with a decimal comma, for the test that conversions ignore it.
mkdir -p build/debug/locales
if localedef -i de_DE -f UTF-8 build/debug/locales/de_DE.UTF-8 >/dev/null 2>&1; then
  export LOCPATH=$PWD/build/debug/locales
fi

ctest --preset debug --parallel "$(nproc)" "$@"

for program in build/debug/tests/*_tests; do
  if ! log=$("$program" --gtest_repeat=3 --gtest_shuffle --gtest_brief=1 2>&1); then
    echo "$log" >&2
    echo "$program fails when its tests are repeated and shuffled" >&2
    exit 1
  fi
done
