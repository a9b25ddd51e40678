// The dialog plugin's page script. Inside the host, window.alert and window.confirm send the
// dialog plugin's message and confirm commands instead of showing the web view's own dialogs.
// The studio is granted neither command, so:
//   alert(value)   returns at once with no result; the refusal goes unhandled and nothing shows.
//   confirm(value) returns a pending promise at once (an object, so it tests as true), which is
//                  rejected with "Command plugin:dialog|confirm not allowed by ACL".
(() => {
  'use strict';
  const ipc = window.__BRIVEL_IPC__;
  if (!ipc) return;
  window.alert = function alert(message) {
    ipc.invoke('plugin:dialog|message', { message: String(message) });
  };
  window.confirm = async function confirm(message) {
    return ipc.invoke('plugin:dialog|confirm', { message: String(message) });
  };
})();
