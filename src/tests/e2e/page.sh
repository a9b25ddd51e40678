#!/usr/bin/env bash
# The page as the host serves it and the commands it may and may not call, without the dialog:
# served types, the host-presence flag, refusals as the page sees them, the alert and confirm
# replacements, writes inside and outside the home folder, and a page that cannot leave its origin.
# usage: page.sh <driver host>
source "$(dirname "$0")/lib.sh"
OUTSIDE="$E2E_ROOT/outside"
mkdir -p "$OUTSIDE"
cat >"$E2E_ROOT/scenario.js" <<JS
const env = { home: '$HOME', outside: '$OUTSIDE' };
JS
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const ipc = window.__BRIVEL_IPC__;
const out = {};
const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
const outcome = async (promise) => {
  try { await promise; return 'resolved'; }
  catch (e) { return (e instanceof Error ? 'Error: ' : 'not an Error: ') + e.message; }
};
const served = async (path) => {
  const response = await fetch(path);
  const body = await response.text();
  return response.status + ' ' + response.headers.get('content-type') + ' ' + (body === document.documentElement.outerHTML ? 'same' : body.length);
};
out.href = location.href;
out.host = window.__BRIVEL_HOST__;
try { window.__BRIVEL_HOST__ = false; } catch {}
out.hostAfterWrite = window.__BRIVEL_HOST__;
out.secure = window.isSecureContext;
const page = await (await fetch('/index.html')).text();
out.root = (await (await fetch('/')).text()) === page;
out.pageType = (await fetch('/index.html?x=1#top')).headers.get('content-type');
out.editor = (await (await fetch('/editor')).text()) === page;
out.editorType = (await fetch('/editor')).headers.get('content-type');
out.missingScriptType = (await fetch('/assets/missing.js')).headers.get('content-type');
const script = document.querySelector('script[type=module]');
out.scriptType = script ? (await fetch(script.getAttribute('src'))).headers.get('content-type') : 'text/javascript';
out.version = await ipc.invoke('plugin:app|version');
out.confirmCommand = await outcome(ipc.invoke('plugin:dialog|confirm', { message: 'Delete?' }));
out.readFile = await outcome(ipc.invoke('plugin:fs|read_file', { path: env.home + '/x' }));
out.notAvailable = await outcome(ipc.invoke('plugin:window|title'));
// Values that are not data are turned away by the page script itself; the call always settles.
out.functionPayload = await outcome(ipc.invoke('plugin:app|version', { options: { f() {} } }));
out.symbolPayload = await outcome(ipc.invoke('plugin:app|version', [Symbol('s')]));
const cycle = {};
cycle.self = cycle;
out.cyclePayload = (await outcome(ipc.invoke('plugin:app|version', cycle))).startsWith('Error: the payload of plugin:app|version cannot be sent: ');
out.nulKey = await outcome(ipc.invoke('plugin:fs|read_file\0x', { path: env.home + '/x' }));
out.nulKeyBytes = await outcome(ipc.invoke('plugin:fs|read_file\0x', new Uint8Array([1])));
out.alert = String(window.alert('hello'));
const pending = window.confirm('Delete this project?');
out.confirmTruthy = !!pending;
out.confirmIsPromise = pending instanceof Promise;
out.confirmRejection = await outcome(pending);
const bytes = new Uint8Array(300000);
for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7919 + 13) & 255;
out.digest = hex(await crypto.subtle.digest('SHA-256', bytes));
const write = (path, data) => ipc.invoke('plugin:fs|write_file', data, { headers: { path: encodeURIComponent(path), options: '{}' } });
out.writeHome = await outcome(write(env.home + '/in home é.bin', bytes));
out.writeHomeAnswer = String(await write(env.home + '/again.bin', bytes.subarray(0, 10)));
out.writeBuffer = await outcome(write(env.home + '/buffer.bin', bytes.buffer));
out.writeOutside = await outcome(write(env.outside + '/x.bin', bytes));
out.writeDotFile = await outcome(write(env.home + '/.bashrc', bytes));
out.writeEscaping = await outcome(write(env.home + '/../outside/y.bin', bytes));
out.getRoute = (await fetch('/__brivel__/ipc/' + encodeURIComponent('plugin:fs|write_file'))).status;
// Calls that do not come from the host's page script (no call key) are refused on both roads.
try {
  out.keylessMessage = 'answered ' + await window.webkit.messageHandlers.brivelIpc.postMessage({ cmd: 'plugin:app|version', payload: null, headers: {} });
} catch (e) { out.keylessMessage = e.message; }
const keyless = await fetch('/__brivel__/ipc/' + encodeURIComponent('plugin:fs|write_file'), {
  method: 'POST', body: new Uint8Array([1, 2, 3]),
  headers: { path: encodeURIComponent(env.home + '/keyless.bin'), options: '{}' },
});
out.keylessPost = keyless.status + ' ' + await keyless.text();
// The host decides on a navigation when the page starts it, before it reads a call sent after it:
// once a later call is answered, a navigation the host allowed would be under way.
const decided = async () => {
  await new Promise((resolve) => setTimeout(resolve, 0));  // the navigation starts
  await ipc.invoke('plugin:app|version');
};
// Frames cannot be loaded, so none can reach the bridge.
const frame = document.createElement('iframe');
let frameLoads = 0;
frame.addEventListener('load', () => { frameLoads++; });
frame.srcdoc = '<p>frame</p>';
document.body.appendChild(frame);
await decided();
// A page that leaves for another origin would end this script: no result would come.
location.href = 'file:///etc/hostname';
await decided();
out.afterNavigation = location.href;
out.popup = window.open('brivel://localhost/index.html') === null;
out.frameLoaded = frameLoads > 0 || !!(frame.contentDocument && frame.contentDocument.body && frame.contentDocument.body.textContent === 'frame');
return out;
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$1"
take_result
expect_field "$R" href 'brivel://localhost/index.html'
expect_field "$R" host true
expect_field "$R" hostAfterWrite true
expect_field "$R" secure true
expect_field "$R" root true
expect_field "$R" pageType 'text/html'
expect_field "$R" editor true
expect_field "$R" editorType 'text/html'
expect_field "$R" missingScriptType 'text/html'
expect_field "$R" scriptType 'text/javascript'
expect_field "$R" version '0.1.0'
expect_field "$R" confirmCommand 'Error: Command plugin:dialog|confirm not allowed by ACL'
expect_field "$R" readFile 'Error: Command plugin:fs|read_file not allowed by ACL'
expect_field "$R" notAvailable 'Error: command plugin:window|title is not available in this host'
expect_field "$R" functionPayload 'Error: the payload of plugin:app|version cannot be sent: it holds a function'
expect_field "$R" symbolPayload 'Error: the payload of plugin:app|version cannot be sent: it holds a symbol'
expect_field "$R" cyclePayload true
expect_field "$R" nulKey 'Error: Command plugin:fs|read_file\x00x not allowed by ACL'
expect_field "$R" nulKeyBytes 'Error: Command plugin:fs|read_file\x00x not allowed by ACL'
expect_field "$R" alert undefined
expect_field "$R" confirmTruthy true
expect_field "$R" confirmIsPromise true
expect_field "$R" confirmRejection 'Error: Command plugin:dialog|confirm not allowed by ACL'
expect_field "$R" writeHome resolved
expect_field "$R" writeHomeAnswer null
expect_field "$R" writeBuffer resolved
expect_field "$R" writeOutside "Error: forbidden path: $OUTSIDE/x.bin"
expect_field "$R" writeDotFile "Error: forbidden path: $HOME/.bashrc"
expect_field "$R" writeEscaping "Error: forbidden path: $HOME/../outside/y.bin"
expect_field "$R" getRoute 405
expect_field "$R" keylessMessage 'Command plugin:app|version not allowed by ACL'
expect_field "$R" keylessPost '403 Command plugin:fs|write_file not allowed by ACL'
expect_field "$R" frameLoaded false
expect_field "$R" afterNavigation 'brivel://localhost/index.html'
expect_field "$R" popup true
digest=$(json_field "$R" digest)
[[ $(sha256sum <"$HOME/in home é.bin" | cut -d' ' -f1) == "$digest" ]] || fail "the written file differs from the page's bytes"
[[ $(sha256sum <"$HOME/buffer.bin" | cut -d' ' -f1) == "$digest" ]] || fail "the ArrayBuffer write differs"
[[ $(stat -c %s "$HOME/again.bin") == 10 ]] || fail "a view's write must take only its own bytes"
[[ ! -e "$OUTSIDE/x.bin" && ! -e "$OUTSIDE/y.bin" && ! -e "$HOME/.bashrc" ]] || fail "a refused write left a file"
[[ ! -e "$HOME/keyless.bin" ]] || fail "a call without the key wrote a file"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "page: ok"
