#!/usr/bin/env bash
# Builds zudezarevod and runs every test: the dev build's tests, bounded
# fuzzing runs of the engine and of the text model, and the tests again under
# ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}" "${ZUDEZAREVOD_TEST_PACKAGES[@]}"

cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

# The fuzzer keeps what it learns in its corpus, so later runs start further on.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus
fuzz_seconds="${ZUDEZAREVOD_FUZZ_SECONDS:-60}"
echo "Fuzzing the engine for ${fuzz_seconds} s"
if ! ./build/fuzz/fuzz/engine_fuzzer -max_total_time="$fuzz_seconds" -max_len=4096 \
    -artifact_prefix=build/fuzz/ build/fuzz/corpus fuzz/corpus >build/fuzz/last-run.log 2>&1; then
  tail -n 60 build/fuzz/last-run.log
  echo "The fuzzer found a failing input; it is saved under build/fuzz/" >&2
  exit 1
fi
grep -E "^Done" build/fuzz/last-run.log

# The text model's fuzzer: random edits, undo and redo against a plain string.
mkdir -p build/fuzz/textmodel-corpus
textmodel_fuzz_seconds="${ZUDEZAREVOD_TEXTMODEL_FUZZ_SECONDS:-30}"
echo "Fuzzing the text model for ${textmodel_fuzz_seconds} s"
if ! ./build/fuzz/fuzz/textmodel_fuzzer -max_total_time="$textmodel_fuzz_seconds" -max_len=4096 \
    -artifact_prefix=build/fuzz/textmodel- build/fuzz/textmodel-corpus \
    >build/fuzz/textmodel-last-run.log 2>&1; then
  tail -n 60 build/fuzz/textmodel-last-run.log
  echo "The text model fuzzer found a failing input; it is saved under build/fuzz/" >&2
  exit 1
fi
grep -E "^Done" build/fuzz/textmodel-last-run.log

# Reverse's fuzzer: reversing twice gives back any text, unit for unit.
mkdir -p build/fuzz/reverse-corpus
reverse_fuzz_seconds="${ZUDEZAREVOD_REVERSE_FUZZ_SECONDS:-30}"
echo "Fuzzing Reverse for ${reverse_fuzz_seconds} s"
if ! ./build/fuzz/fuzz/reverse_fuzzer -max_total_time="$reverse_fuzz_seconds" -max_len=4096 \
    -artifact_prefix=build/fuzz/reverse- build/fuzz/reverse-corpus \
    >build/fuzz/reverse-last-run.log 2>&1; then
  tail -n 60 build/fuzz/reverse-last-run.log
  echo "The Reverse fuzzer found a failing input; it is saved under build/fuzz/" >&2
  exit 1
fi
grep -E "^Done" build/fuzz/reverse-last-run.log

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
