#!/usr/bin/env bash
# The real save dialog, driven with xdotool. accept: the suggested name in the home folder first,
# then a path typed outside the home folder, whose bytes must land exactly while a file beside it
# stays refused. cancel: Escape answers null and opens nothing for writing.
# usage: save_dialog.sh <driver host> accept|cancel
source "$(dirname "$0")/lib.sh"
HOST=$1 MODE=$2
OUTSIDE="$E2E_ROOT/outside"
mkdir -p "$OUTSIDE"
cat >"$E2E_ROOT/scenario.js" <<JS
const env = { home: '$HOME', outside: '$OUTSIDE', mode: '$MODE' };
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
const out = {};
const outcome = async (promise) => {
  try { await promise; return 'resolved'; } catch (e) { return e.message; }
};
const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
const write = (path, data) => ipc.invoke('plugin:fs|write_file', data, { headers: { path: encodeURIComponent(path), options: '{}' } });
const options = { defaultPath: 'brivel-ball.3mf', filters: [{ name: '3MF model', extensions: ['3mf'] }] };
const bytes = new Uint8Array(1 << 20);
let state = 2463534242;
for (let i = 0; i < bytes.length; i++) {
  state ^= state << 13; state >>>= 0; state ^= state >>> 17; state ^= state << 5; state >>>= 0;
  bytes[i] = state & 255;
}
out.digest = hex(await crypto.subtle.digest('SHA-256', bytes));
if (env.mode === 'accept') {
  out.first = await ipc.invoke('plugin:dialog|save', { options });
  out.second = await ipc.invoke('plugin:dialog|save', { options });
  out.writePicked = await outcome(write(out.second, bytes));
  out.writeBeside = await outcome(write(env.outside + '/beside.3mf', bytes));
  out.writeFirst = await outcome(write(out.first, bytes.subarray(0, 1000)));
} else {
  out.cancelled = await ipc.invoke('plugin:dialog|save', { options });
  out.writeAfterCancel = await outcome(write(env.outside + '/brivel-ball.3mf', bytes));
}
return out;
JS

BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
wait_line '^E2E-LOADED '
if [[ "$MODE" == accept ]]; then
  answer_dialog xdotool key --clearmodifiers Return
  answer_dialog type_path "$OUTSIDE/picked.3mf"
else
  answer_dialog xdotool key --clearmodifiers Escape
fi
take_result
digest=$(json_field "$R" digest)
if [[ "$MODE" == accept ]]; then
  expect_field "$R" first "$HOME/brivel-ball.3mf"
  expect_field "$R" second "$OUTSIDE/picked.3mf"
  expect_field "$R" writePicked resolved
  expect_field "$R" writeBeside "forbidden path: $OUTSIDE/beside.3mf"
  expect_field "$R" writeFirst resolved
  [[ $(sha256sum <"$OUTSIDE/picked.3mf" | cut -d' ' -f1) == "$digest" ]] || fail "the picked file does not hold the page's bytes"
  [[ $(stat -c %s "$HOME/brivel-ball.3mf") == 1000 ]] || fail "the suggested file was not written"
  [[ ! -e "$OUTSIDE/beside.3mf" ]] || fail "the file beside the picked one was written"
else
  expect_field "$R" cancelled null
  expect_field "$R" writeAfterCancel "forbidden path: $OUTSIDE/brivel-ball.3mf"
  [[ ! -e "$OUTSIDE/brivel-ball.3mf" ]] || fail "a cancelled dialog opened its file for writing"
fi
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "save dialog ($MODE): ok"
