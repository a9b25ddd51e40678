/**
 * The desktop host's command bridge, as its initialisation script installs it
 * on the page's global object. Only the host bindings use it.
 */

export interface HostInvokeOptions {
  headers?: Record<string, string>;
}

export interface HostBridge {
  invoke(command: string, payload?: unknown, options?: HostInvokeOptions): Promise<unknown>;
}

function hostBridge(): HostBridge {
  const bridge = (globalThis as { __BRIVEL_IPC__?: Partial<HostBridge> }).__BRIVEL_IPC__;
  if (!bridge || typeof bridge.invoke !== 'function') {
    throw new Error('The desktop host bridge is not available.');
  }
  return bridge as HostBridge;
}

/**
 * The host's refusal as an error whose message is the host's own text. Hosts
 * reject with an error object, but a plain text (or another value) must not
 * reach the notice as "undefined" or "[object Object]".
 */
export function hostFailure(command: string, reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === 'string' && reason !== '') return new Error(reason);
  if (typeof reason === 'object' && reason !== null) {
    const message = (reason as { message?: unknown }).message;
    if (typeof message === 'string' && message !== '') return new Error(message);
  }
  if (reason === undefined || reason === null || reason === '' || typeof reason === 'object') {
    return new Error(`The desktop host refused the command ${command}.`);
  }
  return new Error(String(reason));
}

/** Sends one command to the host; a refusal rejects with an Error carrying the host's text. */
export async function invokeHost(command: string, payload?: unknown, options?: HostInvokeOptions): Promise<unknown> {
  const bridge = hostBridge();
  try {
    return await bridge.invoke(command, payload, options);
  } catch (reason) {
    throw hostFailure(command, reason);
  }
}
