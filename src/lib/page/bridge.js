// The host's page script: runs in the window's page before the page's own scripts.
//
// What the page may rely on:
//
//   window.__BRIVEL_HOST__ === true
//     The page runs inside the desktop host (absent or not true in a plain browser).
//
//   window.__BRIVEL_IPC__.invoke(command, payload?, options?) → Promise<unknown>
//     command  "plugin:<group>|<command>", for example "plugin:dialog|save".
//     payload  Any JSON value (undefined counts as null); the promise is rejected at once with
//              "the payload of <command> cannot be sent: ..." when it holds a function, a symbol, a
//              BigInt or a cycle. A Uint8Array, another ArrayBuffer view or
//              an ArrayBuffer is sent as the raw body of the call instead: "plugin:fs|write_file"
//              takes the file's bytes so, with the headers `path` (the path percent-encoded with
//              encodeURIComponent) and `options` (JSON text of the write options).
//     options  { headers?: Record<string, string> }, sent along with the call.
//   The promise resolves to the command's answer (JSON data, null when there is none) and rejects
//   with an Error whose message is exactly the host's text, for example
//   "Command plugin:dialog|confirm not allowed by ACL" or "forbidden path: /etc/hosts".
//
//   Header values that are not text are left out.
//
//   "plugin:dialog|save" with {options: {defaultPath, filters: [{name, extensions}]}} shows the
//   save dialog and answers the chosen path as text, or null when the user cancels; the chosen
//   file may then be written with "plugin:fs|write_file" wherever it lies.
//
// JSON calls go through the web view's message handler; byte-carrying calls go as a POST to the
// app's own origin (typed arrays do not survive the message handler). Both carry the run's call
// key, which the host puts into this script and which frames of the page never see. A JSON call
// carries its payload as JSON text made here, so the web view never has to copy a value it cannot
// (it would drop such a message and the call would never be answered). Answers are data only.
(() => {
  'use strict';
  if (window.__BRIVEL_IPC__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.brivelIpc;
  const post = handler ? handler.postMessage.bind(handler) : null;
  const fetchBytes = window.fetch.bind(window);
  const route = window.location.origin + '/__brivel__/ipc/';
  // Filled in by the host at start: only this script can make calls that the host accepts.
  const key = '@BRIVEL_CALL_KEY@';

  const bytesOf = (payload) => {
    if (payload instanceof ArrayBuffer) return new Uint8Array(payload);
    if (ArrayBuffer.isView(payload)) return new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    return null;
  };

  const errorOf = (reason) =>
    reason instanceof Error ? new Error(reason.message) : new Error(String(reason));

  const stringify = JSON.stringify;
  const refuseNonData = (name, value) => {
    if (typeof value === 'function') throw new Error('it holds a function');
    if (typeof value === 'symbol') throw new Error('it holds a symbol');
    return value;
  };
  const payloadText = (command, payload) => {
    try {
      return payload === undefined ? 'null' : stringify(payload, refuseNonData);
    } catch (reason) {
      throw new Error('the payload of ' + command + ' cannot be sent: ' + errorOf(reason).message);
    }
  };
  const textHeaders = (headers) => {
    const out = {};
    for (const name of Object.keys(headers)) {
      if (typeof headers[name] === 'string') out[name] = headers[name];
    }
    return out;
  };

  async function invoke(command, payload, options) {
    if (typeof command !== 'string') throw new TypeError('the command must be text');
    const headers = Object.assign({}, options && options.headers);
    const bytes = bytesOf(payload);
    if (bytes) {
      headers['Content-Type'] = 'application/octet-stream';
      headers['brivel-call-key'] = key;
      const response = await fetchBytes(route + encodeURIComponent(command), {
        method: 'POST',
        body: bytes,
        headers,
        cache: 'no-store',
      });
      const text = await response.text();
      if (!response.ok) throw new Error(text);
      return text === '' ? null : JSON.parse(text);
    }
    if (!post) throw new Error('the host bridge is not available in this page');
    const message = { cmd: command, payload: payloadText(command, payload), headers: textHeaders(headers), key };
    try {
      return await post(message);
    } catch (reason) {
      throw errorOf(reason);
    }
  }

  const fixed = (value) => ({ value, writable: false, enumerable: false, configurable: false });
  Object.defineProperty(window, '__BRIVEL_IPC__', fixed(Object.freeze({ invoke })));
  Object.defineProperty(window, '__BRIVEL_HOST__', fixed(true));
})();
