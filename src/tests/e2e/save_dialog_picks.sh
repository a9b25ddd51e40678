#!/usr/bin/env bash
# Picks in the real save dialog that the path's text alone would get wrong. A folder whose name is
# Latin-1, not UTF-8: the page gets the path with U+FFFD for the byte, and writing to that text
# fills the folder as picked (the dialog runs with G_FILENAME_ENCODING=ISO-8859-1, so that the
# typed é becomes the Latin-1 byte, as a click on such a folder in the dialog's list gives it).
# A link picked and replaced: the file it points to gets the bytes and the link stays a link.
# usage: save_dialog_picks.sh <driver host>
source "$(dirname "$0")/lib.sh"
HOST=$1
LATIN="$HOME/caf"$'\xe9'
mkdir -p "$LATIN" "$HOME/nas"
printf 'old ball' >"$HOME/nas/ball.stl"
ln -s nas/ball.stl "$HOME/ball.stl"
cat >"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
const outcome = async (promise) => {
  try { await promise; return 'resolved'; } catch (e) { return e.message; }
};
const write = (path, text) => ipc.invoke('plugin:fs|write_file', new TextEncoder().encode(text), { headers: { path: encodeURIComponent(path), options: '{}' } });
const options = { defaultPath: 'brivel-ball.stl', filters: [{ name: 'STL mesh', extensions: ['stl'] }] };
const out = {};
out.latin = await ipc.invoke('plugin:dialog|save', { options });
out.writeLatin = await outcome(write(out.latin, 'latin bytes'));
out.link = await ipc.invoke('plugin:dialog|save', { options });
out.writeLink = await outcome(write(out.link, 'new ball'));
return out;
JS

G_FILENAME_ENCODING=ISO-8859-1 BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$HOST"
wait_line '^E2E-LOADED ' 40
answer_dialog 30 type_path "$HOME/café/ball.stl"
answer_dialog 30 type_path "$HOME/ball.stl" replace
take_result 30
expect_field "$R" latin "$HOME/caf"$'\xef\xbf\xbd'"/ball.stl"
expect_field "$R" writeLatin resolved
[[ $(cat "$LATIN/ball.stl" 2>/dev/null) == "latin bytes" ]] || fail "the Latin-1 folder does not hold the file: $(ls -A "$HOME")"
expect_field "$R" link "$HOME/ball.stl"
expect_field "$R" writeLink resolved
[[ -L "$HOME/ball.stl" ]] || fail "the picked link was replaced by a file"
[[ $(cat "$HOME/nas/ball.stl") == "new ball" ]] || fail "the link's file holds '$(cat "$HOME/nas/ball.stl")'"
wait_exit 15
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "save dialog picks: ok"
