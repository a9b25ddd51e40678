#!/usr/bin/env bash
# Type-checks and runs every test: unit tests, host tests, then the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every test waits for states, up to one deadline per test (src/tests/e2e/deadline.txt); on a slow
# machine raise it with BRIVEL_TEST_DEADLINE=<seconds>: the host tests take it when the build
# configures them, so run `make test` (or configure again) after changing it.
echo "== type check"
npm run --silent typecheck
echo "== unit tests"
npx vitest run --project unit --passWithNoTests
if [[ -f CMakeLists.txt ]]; then
  echo "== host tests"
  ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --parallel "$(nproc)"
fi
echo "== browser tests"
npx vitest run --project e2e
