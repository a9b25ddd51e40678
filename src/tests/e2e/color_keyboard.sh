#!/usr/bin/env bash
# A colour by keyboard alone in the real window: from the settings button, Return opens the
# settings, Tab walks to the "Muted text" colour input (which the web engine leaves out of its own
# Tab order), Space opens the toolkit's colour chooser, which has the keyboard; the arrow keys and
# Return pick a colour, which the theme takes at once, and a second Return closes the chooser with
# it. The keyboard is then back on that input in the studio. Opened again, a colour picked and then
# Escape closes the chooser and brings back the colour the input had.
# usage: color_keyboard.sh <driver host>
source "$(dirname "$0")/lib.sh"
FOCUS="$HOME/focus"
cat >"$E2E_ROOT/scenario.js" <<JS
const focusFile = '$FOCUS';
JS
cat "$(dirname "$0")/page_waits.js" >>"$E2E_ROOT/scenario.js"
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
// Tells the test where the focus is, written after each change, in order: "<moves> <returns>
// <name>": how often the focus moved in the page, how often the keyboard came back to the page
// from another window, and the name of the focused control.
let moves = 0;
let returns = 0;
let written = Promise.resolve();
const tell = (name) => {
  const line = new TextEncoder().encode(`${moves} ${returns} ${name}\n`);
  written = written.then(() =>
    ipc.invoke('plugin:fs|write_file', line, { headers: { path: encodeURIComponent(focusFile), options: '{}' } }));
};
const nameOf = (element) => element.getAttribute('aria-label') ?? element.id ?? element.tagName;
const shell = () => document.querySelector('.app-shell');
const muted = () => getComputedStyle(shell()).getPropertyValue('--muted').trim();

const opener = await waitFor('"Open settings" button', () => document.querySelector('button[aria-label="Open settings"]'));
const out = { before: muted() };
const values = [];
document.addEventListener('focusin', (event) => {
  moves += 1;
  tell(nameOf(event.target));
});
document.addEventListener('input', (event) => {
  if (event.target.type === 'color') values.push(event.target.value);
});
addEventListener('focus', (event) => {
  if (event.target !== window) return;
  returns += 1;
  tell(nameOf(document.activeElement));
});
opener.focus();
tell('ready');
// The test presses Shift once it has closed the chooser the second time: the key reaches the page
// only if the keyboard came back to the studio.
await new Promise((resolve) => addEventListener('keydown', (event) => event.key === 'Shift' && resolve(), { capture: true }));
const input = document.querySelector('input[aria-label="Muted text"]');
out.values = values;
out.after = muted();
out.value = input.value;
out.code = input.closest('.color-field').querySelector('code').textContent;
out.focused = nameOf(document.activeElement);
out.settingsOpen = document.querySelector('.settings-panel') !== null;
out.pageHasKeyboard = document.hasFocus();
await written;
return out;
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$1"
WID=$(wait_window '^Brivel — Quellmar$')
focus_is() { [[ -s "$FOCUS" ]] && [[ $(cat "$FOCUS") =~ ^[0-9]+\ [0-9]+\ $1$ ]]; }
# count <field>: how often the focus moved (1) or came back to the page (2) so far.
count() { [[ -s "$FOCUS" ]] && cut -d' ' -f"$1" "$FOCUS" || echo -1; }
counted_past() { (($(count "$1") > $2)); }
wait_until "the page did not focus its settings button" focus_is ready
xdotool windowfocus --sync "$WID"
# press <key>: presses it in the studio and waits for the focus to move.
press() {
  local before
  before=$(count 1)
  xdotool key --clearmodifiers "$1"
  wait_until "no focus move after $1 (focus: $(cat "$FOCUS"))" counted_past 1 "$before"
}
press Return
for ((tabs = 0; tabs < 20; tabs++)); do
  focus_is 'Muted text' && break
  press Tab
done
focus_is 'Muted text' || fail "Tab did not reach the \"Muted text\" colour (focus: $(cat "$FOCUS"))"

# choose <keys...>: opens the chooser from the focused colour input, presses the keys in it, and
# waits until the keyboard is back in the page.
choose() {
  local returned
  returned=$(count 2)
  xdotool key --clearmodifiers space
  CHOOSER=$(wait_window '^Select Color$')
  chooser_has_keyboard() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$CHOOSER" ]]; }
  wait_until "the colour chooser did not take the keyboard" chooser_has_keyboard
  xdotool key --clearmodifiers "$@"
  chooser_closed() { ! xdotool search --onlyvisible --name '^Select Color$' >/dev/null 2>&1; }
  wait_until "the colour chooser did not close" chooser_closed
  wait_until "the keyboard did not come back to the studio" counted_past 2 "$returned"
  [[ $(xdotool getwindowfocus 2>/dev/null) == "$WID" ]] || fail "the studio's window does not have the keyboard"
}
choose Left Left Up Return Return
choose Right Return Escape
xdotool key --clearmodifiers shift
take_result
expect_field "$R" focused 'Muted text'
expect_field "$R" settingsOpen true
expect_field "$R" pageHasKeyboard true
picked=$(node -e 'const r = JSON.parse(process.argv[1]); console.log(r.values[0] ?? "")' "$R")
[[ $picked =~ ^#[0-9a-f]{6}$ ]] || fail "no colour picked: $R"
[[ $picked != "$(json_field "$R" before)" ]] || fail "the colour picked is the one the theme had: $R"
expect_field "$R" value "$picked"
expect_field "$R" after "$picked"
expect_field "$R" code "${picked^^}"
# The second time: a colour other than the first shown while picking, then the first back.
node -e '
  const r = JSON.parse(process.argv[1]);
  const later = r.values.slice(1);
  if (!later.some((v) => v !== r.values[0])) throw new Error("no other colour shown while picking");
  if (later[later.length - 1] !== r.values[0]) throw new Error("Escape did not bring the colour back");
' "$R" || fail "the second pick: $R"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "colour by keyboard: ok (muted text $(json_field "$R" before) -> $picked)"
