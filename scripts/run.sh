#!/usr/bin/env bash
# Starts the studio. On a desktop it opens the window. Without a display (a server, CI) it runs the
# studio in a virtual display, writes a screenshot of the window once the page has loaded, prints
# where, and keeps running until interrupted (Ctrl+C).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD_DIR:-build}"
[[ "$BUILD" == /* ]] || BUILD="$(pwd)/$BUILD"
BIN="$BUILD/brivel"
if [[ ! -x "$BIN" ]]; then
  echo "run: $BIN is missing; build first (make run builds it)" >&2
  exit 1
fi

if [[ "${1:-}" != --in-virtual-display ]]; then
  if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then exec "$BIN"; fi
  echo "No display: starting the studio in a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" --in-virtual-display
fi

SHOT="${BRIVEL_SCREENSHOT:-$BUILD/studio-screenshot.png}"
"$BIN" &
PID=$!
trap 'kill -TERM "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; exit 0' INT TERM

WID=""
for _ in $(seq 1 300); do
  WID=$(xdotool search --onlyvisible --name '^Brivel — Quellmar$' 2>/dev/null | head -n1) || true
  [[ -n "$WID" ]] && break
  kill -0 "$PID" 2>/dev/null || { wait "$PID"; exit $?; }
  sleep 0.1
done
[[ -n "$WID" ]] || { echo "run: the studio window did not appear" >&2; kill -TERM "$PID"; exit 1; }

# The page has loaded once the window shows more than a blank view and holds still for a moment.
previous="" stable=0
for _ in $(seq 1 120); do
  sleep 0.25
  frame=$(import -window "$WID" rgb:- 2>/dev/null | md5sum) || continue
  if [[ "$frame" == "$previous" ]]; then stable=$((stable + 1)); else stable=0; fi
  previous=$frame
  if ((stable >= 3)); then
    import -window "$WID" "$SHOT" 2>/dev/null
    colours=$(identify -format '%k' "$SHOT" 2>/dev/null || echo 0)
    ((colours > 1)) && break
    stable=0
  fi
done
if [[ -f "$SHOT" ]]; then
  echo "Screenshot of the studio window: $SHOT"
else
  echo "run: no screenshot could be taken" >&2
fi
echo "The studio is running in the virtual display; press Ctrl+C to stop it."
status=0
wait "$PID" || status=$?
exit "$status"
