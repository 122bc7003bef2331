#!/usr/bin/env bash
# Builds zudezarevod and runs every test: the dev build's tests, bounded
# fuzzing runs of the engine and of the text model, the tests again under
# ASan and UBSan, and the Windows build's tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_test_packages

cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# Runs one fuzz target for a bounded time. A fuzzer keeps what it learns in
# its corpus, so later runs start further on.
run_fuzzer() {
  local target=$1 seconds=$2 max_len=$3 what=$4
  shift 4
  local corpus=build/fuzz/$target-corpus log=build/fuzz/$target-last-run.log
  mkdir -p "$corpus"
  echo "Fuzzing $what for $seconds s"
  if ! "./build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
      -artifact_prefix="build/fuzz/$target-" "$corpus" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "The fuzzer of $what found a failing input; it is saved under build/fuzz/" >&2
    exit 1
  fi
  grep -E "^Done" "$log"
}

run_fuzzer engine_fuzzer "${ZUDEZAREVOD_FUZZ_SECONDS:-60}" 4096 "the engine" fuzz/engine/corpus
# Random edits, undo and redo against a plain string.
run_fuzzer textmodel_fuzzer "${ZUDEZAREVOD_TEXTMODEL_FUZZ_SECONDS:-30}" 4096 "the text model"
# Reversing twice gives back any text, unit for unit.
run_fuzzer reverse_fuzzer "${ZUDEZAREVOD_REVERSE_FUZZ_SECONDS:-30}" 4096 "Reverse"
# Caret stops, characters and words of the text box on random text.
run_fuzzer boundaries_fuzzer "${ZUDEZAREVOD_BOUNDARIES_FUZZ_SECONDS:-30}" 512 \
  "the text box's boundaries"

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

# The Windows program, built with Qt for Windows (built once per machine), and
# its tests under Wine.
bash tools/windows.sh --test

# The README's two commands on a fresh minimal Debian 12 root: run.sh alone
# shows the window, and test.sh's install step lets every preset configure.
bash tests/fresh/fresh_machine.sh .
