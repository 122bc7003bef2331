#!/usr/bin/env bash
# Builds zudezarevod and opens its window. Only the program is built, so only
# the build packages are needed; tests and benchmarks are test.sh's.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}"

cmake --preset app
cmake --build --preset app --target zudezarevod
exec ./build/app/ui/entry/zudezarevod "$@"
