#!/usr/bin/env bash
# Builds zudezarevod and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/common.sh

ensure_packages "${ZUDEZAREVOD_BUILD_PACKAGES[@]}"

cmake --preset dev >/dev/null
cmake --build --preset dev --target zudezarevod
exec ./build/dev/ui/zudezarevod "$@"
