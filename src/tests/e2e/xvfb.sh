#!/usr/bin/env bash
# Runs a command on a virtual display of its own: a 1920x1080 screen at 24 bits, without key repeat.
# Xvfb picks a free display number itself and reports it (-displayfd), so cases started side by
# side never race for the same number, as guessing a free one by its lock file does.
# usage: xvfb.sh <command> [arguments...]
set -euo pipefail
picked=$(mktemp /tmp/brivel-xvfb.XXXXXX)
# Keys never repeat on it (-r): a key held down a moment too long on a busy machine types once.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -r 3>"$picked" 2>"$picked.log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$picked" "$picked.log"' EXIT
trap 'exit 143' TERM INT
# The server writes the number once it accepts clients.
until [[ $(tr -d '\n' <"$picked") =~ ^[0-9]+$ ]]; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$picked.log" >&2
    exit 1
  fi
  sleep 0.02
done
DISPLAY=":$(tr -d '\n' <"$picked")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
