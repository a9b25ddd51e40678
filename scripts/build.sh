#!/usr/bin/env bash
# Builds the page into dist/ and, where the host sources exist, the desktop host that embeds it.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
if [[ -f CMakeLists.txt ]]; then
  cmake -S . -B "${BUILD_DIR:-build}" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "${BUILD_DIR:-build}" --parallel "$(nproc)"
fi
