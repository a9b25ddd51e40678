#!/usr/bin/env bash
# Closing the window while writes are running lets them finish: every file the page asked for is
# either absent (its request never reached the host) or complete, never cut short, and no
# temporary file is left; exit status 0.
# usage: close_during_write.sh <driver host> <close-window>
source "$(dirname "$0")/lib.sh"
HOST=$1 CLOSE_WINDOW=$2
SIZE=$((8 * 1024 * 1024))
cat >"$E2E_ROOT/scenario.js" <<JS
const home = '$HOME';
const size = $SIZE;
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const bytes = new Uint8Array(size).fill(0x5a);
for (let i = 0; i < 6; i++) {
  window.__BRIVEL_IPC__.invoke('plugin:fs|write_file', bytes, {
    headers: { path: encodeURIComponent(home + '/part-' + i + '.bin'), options: '{}' },
  }).catch(() => {});
}
return 'sent';
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" start_host "$HOST"
WID=$(wait_window '^Brivel — Quellmar$')
wait_line '^E2E-RESULT '
# Close as soon as the first write has begun: its bytes go to a temporary file beside the target first.
until compgen -G "$HOME/.part-*" >/dev/null || compgen -G "$HOME/part-*.bin" >/dev/null; do
  before_deadline || fail "no write began by the deadline"
  sleep 0.01
done
"$CLOSE_WINDOW" "$WID"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
leftover=$(cd "$HOME" && compgen -G ".part-*" || true)
[[ -z "$leftover" ]] || fail "temporary files left: $leftover"
complete=0
for file in "$HOME"/part-*.bin; do
  [[ $(stat -c %s "$file") == "$SIZE" ]] || fail "$(basename "$file") was cut short at $(stat -c %s "$file") bytes"
  complete=$((complete + 1))
done
echo "close during write: ok ($complete of 6 files written whole)"
