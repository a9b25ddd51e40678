#!/usr/bin/env bash
# Host benchmark: time from process start to the page's load-finished, serving time of the largest
# embedded asset (in the host process, and as the page's fetch sees it), and the throughput of a
# 10 MiB write from the page. Prints medians. Needs a build (cmake --build build); runs itself in
# a virtual display when there is none.
#   bash bench/host/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="$(pwd)/${BUILD_DIR:-build}"
RUNS=${1:-7}
for tool in brivel-driver-host brivel-serve-bench; do
  [[ -x "$BUILD/$tool" ]] || { echo "bench/host: $BUILD/$tool is missing; run cmake --build build" >&2; exit 1; }
done
if [[ -z "${DISPLAY:-}" ]]; then exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"; fi

ROOT=$(mktemp -d /tmp/brivel-bench.XXXXXX)
trap 'rm -rf "$ROOT" 2>/dev/null || true' EXIT
export HOME="$ROOT/home" XDG_DATA_HOME="$ROOT/data" XDG_CACHE_HOME="$ROOT/cache" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
mkdir -p "$HOME"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run_host <script file>: runs the host once, closes it after the script; prints its stdout.
run_host() {
  BRIVEL_E2E_SCRIPT="$1" BRIVEL_E2E_CLOSE=1 BRIVEL_E2E_T0=$(date +%s%N) "$BUILD/brivel-driver-host" 2>/dev/null
}

echo 'return 0;' >"$ROOT/idle.js"
loads=()
for _ in $(seq 1 "$RUNS"); do
  loads+=("$(run_host "$ROOT/idle.js" | awk '/^E2E-LOADED/ { print $2; exit }')")
done

LARGEST=$("$BUILD/brivel-serve-bench" largest)
cat >"$ROOT/page.js" <<JS
const largest = '$LARGEST';
const home = '$HOME';
const rounds = $RUNS;
JS
cat >>"$ROOT/page.js" <<'JS'
const median = (values) => { const s = [...values].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const fetches = [];
let size = 0;
for (let i = 0; i < rounds; i++) {
  const t0 = performance.now();
  const body = await (await fetch(largest, { cache: 'no-store' })).arrayBuffer();
  fetches.push(performance.now() - t0);
  size = body.byteLength;
}
const bytes = new Uint8Array(10 * 1024 * 1024);
for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
const writes = [];
for (let i = 0; i < rounds; i++) {
  const t0 = performance.now();
  await window.__BRIVEL_IPC__.invoke('plugin:fs|write_file', bytes, { headers: { path: encodeURIComponent(home + '/bench.bin'), options: '{}' } });
  writes.push(performance.now() - t0);
}
return { size, fetch: median(fetches), write: median(writes) };
JS
page=$(run_host "$ROOT/page.js" | awk '/^E2E-RESULT/ { sub(/^E2E-RESULT /, ""); print; exit }')

echo "Brivel host benchmark ($RUNS runs each, medians)"
printf '  %-52s %10.1f ms\n' "start to page load-finished" "$(printf '%s\n' "${loads[@]}" | median)"
node -e '
const r = JSON.parse(process.argv[1]);
const line = (label, value, unit) => console.log("  " + label.padEnd(52) + " " + value.padStart(10) + " " + unit);
line("page fetch of the largest asset (" + process.argv[2] + ", " + r.size + " B)", r.fetch.toFixed(1), "ms");
line("10 MiB write from the page", r.write.toFixed(1), "ms");
line("10 MiB write throughput", (10 / (r.write / 1000)).toFixed(1), "MiB/s");
' "$page" "$LARGEST"
echo
"$BUILD/brivel-serve-bench" 50 | sed 's/^/  /'
