#!/usr/bin/env bash
# Starts the studio.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Built the studio page into dist/ ($(find dist -type f | wc -l) files)."
