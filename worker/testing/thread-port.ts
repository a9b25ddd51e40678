/** The worker side of a Node worker thread as the request handler's port. */
import { parentPort } from 'node:worker_threads';
import type { RequestPort } from '../worker';

export function threadPort(): RequestPort {
  const port = parentPort;
  if (!port) throw new Error('Not inside a worker thread.');
  return {
    postMessage: (message, transfer) => port.postMessage(message, transfer as never),
    addEventListener: (_type, listener) => port.on('message', (data) => listener({ data })),
  };
}
