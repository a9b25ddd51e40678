#!/usr/bin/env bash
# A window that cannot be set up at the first ready event (here: its data folder cannot be made)
# ends the program with "Failed to setup app: …" and status 101, leaving no window behind.
# usage: setup_failure.sh <brivel>
source "$(dirname "$0")/lib.sh"
echo "a file where the data folder should go" >"$E2E_ROOT/not-a-folder"
export XDG_DATA_HOME="$E2E_ROOT/not-a-folder"
start_host "$1"
wait_exit
[[ "$EXIT_STATUS" == 101 ]] || fail "exit status $EXIT_STATUS, expected 101"
grep -qx "Failed to setup app: cannot create the folder $XDG_DATA_HOME/com.quellmar.brivel: Not a directory" "$HOST_ERR" ||
  fail "unexpected report: $(cat "$HOST_ERR")"
if xdotool search --onlyvisible --name 'Quellmar' >/dev/null 2>&1; then fail "a window was left behind"; fi
echo "setup failure: ok"
