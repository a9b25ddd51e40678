#!/usr/bin/env bash
# Without a display the application cannot be built: one line on standard error, status 101.
# usage: no_display.sh <brivel>
source "$(dirname "$0")/lib.sh"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$1" >"$HOST_OUT" 2>"$HOST_ERR" || status=$?
[[ "$status" == 101 ]] || fail "exit status $status, expected 101"
[[ $(wc -l <"$HOST_ERR") == 1 ]] || fail "expected one line on standard error"
grep -Eq '^fatal error at src/run_application\.cpp:[0-9]+: error while running Brivel: cannot open display$' "$HOST_ERR" ||
  fail "unexpected report: $(cat "$HOST_ERR")"
echo "no display: ok"
