#!/usr/bin/env bash
# The shipped program opens its one window (title, size, centre, smallest size, icon), ignores its
# command line, keeps its data under the identifier, and exits 0 when the window is closed.
# usage: window.sh <brivel> <close-window>
source "$(dirname "$0")/lib.sh"
BRIVEL=$1 CLOSE_WINDOW=$2

start_host "$BRIVEL" --display=:999 --help --version -- project.brivel
WID=$(wait_window '^Brivel — Quellmar$')

name=$(xprop -id "$WID" _NET_WM_NAME)
[[ "$name" == '_NET_WM_NAME(UTF8_STRING) = "Brivel — Quellmar"' ]] || fail "title: $name"
info=$(xwininfo -id "$WID")
grep -q 'Width: 1440$' <<<"$info" || fail "width: $info"
grep -q 'Height: 900$' <<<"$info" || fail "height: $info"
grep -q 'Absolute upper-left X:  240$' <<<"$info" || fail "not centred: $info"
grep -q 'Absolute upper-left Y:  90$' <<<"$info" || fail "not centred: $info"
hints=$(xprop -id "$WID" WM_NORMAL_HINTS)
grep -q 'program specified minimum size: 980 by 680' <<<"$hints" || fail "minimum size: $hints"
grep -q 'maximum size' <<<"$hints" && fail "a maximum size is set: $hints"
icon=$(xprop -id "$WID" _NET_WM_ICON | head -n2)
grep -q 'Icon (32 x 32)' <<<"$icon" || fail "icon: $icon"
[[ -d "$XDG_DATA_HOME/com.quellmar.brivel" ]] || fail "no data folder named by the identifier"

"$CLOSE_WINDOW" "$WID"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS after closing the window"
echo "window: ok"
