#!/usr/bin/env bash
# A file dropped on the window does not replace the studio page (a plain web view would navigate
# to the dropped file and lose the unsaved design).
# usage: drop_file.sh <driver host> <drag source>
source "$(dirname "$0")/lib.sh"
HOST=$1 SOURCE=$2
echo "dropped text" >"$HOME/dropped.txt"
cat >"$E2E_ROOT/scenario.js" <<JS
const marker = '$HOME/dragged';
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
// Like the studio, the page takes no dropped files: it never cancels dragover, so the web view's
// own handling of the drop is what is tested.
const ipc = window.__BRIVEL_IPC__;
window.__unsaved = 'design';
let leaving = false;
addEventListener('beforeunload', () => { leaving = true; });
const next = (name) => new Promise((resolve) => addEventListener(name, resolve, { once: true, capture: true }));
await next('dragover');
// Tells the test that the drag is over the page, so that it lets go of the mouse there.
await ipc.invoke('plugin:fs|write_file', new Uint8Array([1]), { headers: { path: encodeURIComponent(marker), options: '{}' } });
// Once the drag source has seen its drop taken, the test presses a key: its event reaches the page
// after the drop. By the answer of a call to the host, the host has also decided on any page load
// the drop asked for.
await next('keydown');
await ipc.invoke('plugin:app|version');
return { dragged: true, href: location.href, unsaved: window.__unsaved, leaving };
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
WID=$(wait_window '^Brivel — Quellmar$')
wait_line '^E2E-LOADED '
SOURCE_OUT="$E2E_ROOT/source.log"
"$SOURCE" "$HOME/dropped.txt" >"$SOURCE_OUT" 2>&1 &
SOURCE_PID=$!
trap 'kill $SOURCE_PID 2>/dev/null || true; e2e_cleanup' EXIT
wait_window '^drag source$' >/dev/null
xdotool mousemove 100 100 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((100 + step * 86)) $((100 + step * 44))
  sleep 0.05
done
# Over the web view the pointer wiggles until the page has seen the drag.
nudge=1
drag_reached_page() {
  [[ -e "$HOME/dragged" ]] && return
  nudge=$((-nudge))
  xdotool mousemove $((960 + nudge)) 545
  return 1
}
wait_until "the drag did not reach the page" drag_reached_page
xdotool mouseup 1
wait_until "the drag source did not see its drag end" grep -qx 'drag ended' "$SOURCE_OUT"
xdotool windowfocus --sync "$WID" 2>/dev/null || true
xdotool key --clearmodifiers shift
take_result
expect_field "$R" dragged true
expect_field "$R" href 'brivel://localhost/index.html'
expect_field "$R" unsaved design
expect_field "$R" leaving false
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "drop: ok"
