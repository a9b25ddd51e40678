#!/usr/bin/env bash
# Web view benchmark: times the 3MF writer inside the desktop host's web view
# (WebKitGTK), where exports run. Bundles bench/webview/export-3mf.ts, runs it
# as the page script of the driver host and prints medians. Needs a host build.
#   bash bench/webview/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="$(pwd)/${BUILD_DIR:-build}"
[[ -x "$BUILD/brivel-driver-host" ]] || { echo "bench/webview: $BUILD/brivel-driver-host is missing; run cmake --build build" >&2; exit 1; }
if [[ -z "${DISPLAY:-}" ]]; then exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"; fi

ROOT=$(mktemp -d /tmp/brivel-webview-bench.XXXXXX)
trap 'rm -rf "$ROOT" 2>/dev/null || true' EXIT
export HOME="$ROOT/home" XDG_DATA_HOME="$ROOT/data" XDG_CACHE_HOME="$ROOT/cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
mkdir -p "$HOME"

npx esbuild bench/webview/export-3mf.ts --bundle --format=iife --log-level=warning --outfile="$ROOT/bundle.js"
{ cat "$ROOT/bundle.js"; echo 'return await globalThis.runExportBench();'; } >"$ROOT/page.js"
result=$(BRIVEL_E2E_SCRIPT="$ROOT/page.js" BRIVEL_E2E_CLOSE=1 "$BUILD/brivel-driver-host" 2>/dev/null | awk '/^E2E-RESULT/ { sub(/^E2E-RESULT /, ""); print; exit }')
node -e '
const r = JSON.parse(process.argv[1]);
const ms = (s) => s.median.toFixed(0).padStart(6) + " ms  (median of " + s.samples.length + ": " + s.samples.map((v) => v.toFixed(0)).join(", ") + ")";
console.log("3MF of " + r.triangles + " triangles in the web view (model text " + (r.modelBytes / 1e6).toFixed(1) + " MB, package " + (r.packageBytes / 1e6).toFixed(2) + " MB, checksums and sizes " + (r.checksums ? "match" : "DO NOT MATCH") + ")");
console.log("  platform Deflate" + (r.nativeDeflate ? "" : " (absent: script fallback)") + "  " + ms(r.native));
console.log("  Deflate in script " + ms(r.script) + "   ratio ×" + (r.native.median / r.script.median).toFixed(3));
' "$result"
