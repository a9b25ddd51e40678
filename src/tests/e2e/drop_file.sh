#!/usr/bin/env bash
# A file dropped on the window does not replace the studio page (a plain web view would navigate
# to the dropped file and lose the unsaved design).
# usage: drop_file.sh <driver host> <drag source>
source "$(dirname "$0")/lib.sh"
HOST=$1 SOURCE=$2
echo "dropped text" >"$HOME/dropped.txt"
cat >"$E2E_ROOT/scenario.js" <<'JS'
// Like the studio, the page takes no dropped files: it never cancels dragover, so the web view's
// own handling of the drop is what is tested.
window.__unsaved = 'design';
let dragged = false;
addEventListener('dragover', () => { dragged = true; }, true);
await new Promise((resolve) => {
  const started = Date.now();
  const poll = () => (dragged || Date.now() - started > 15000 ? resolve() : setTimeout(poll, 50));
  poll();
});
// The mouse is released shortly after the drag arrives; give the drop time to act.
await new Promise((resolve) => setTimeout(resolve, 2500));
return { dragged, href: location.href, unsaved: window.__unsaved };
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
wait_line '^E2E-LOADED '
"$SOURCE" "$HOME/dropped.txt" >/dev/null 2>&1 &
SOURCE_PID=$!
trap 'kill $SOURCE_PID 2>/dev/null || true; e2e_cleanup' EXIT
wait_window '^drag source$' 20 >/dev/null
sleep 0.3
xdotool mousemove 100 100 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((100 + step * 86)) $((100 + step * 44))
  sleep 0.05
done
sleep 0.3
xdotool mousemove 960 545
sleep 0.3
xdotool mouseup 1
take_result "the page went away"
expect_field "$R" dragged true
expect_field "$R" href 'brivel://localhost/index.html'
expect_field "$R" unsaved design
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "drop: ok"
