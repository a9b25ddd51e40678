/** The host's file-system service: writing bytes to a path. Loaded only inside the desktop host. */
import { invokeHost } from './host-bridge';
import type { WriteFileRequest } from './export-mesh';

/** The headers of a file write: the path percent-encoded as a URI component, the write options as JSON text. */
export function writeFileHeaders(path: string, options: object = {}): WriteFileRequest['headers'] {
  return { path: encodeURIComponent(path), options: JSON.stringify(options) };
}

/** Writes the bytes to the path; rejects with the host's message when it refuses the path or the write fails. */
export async function writeFile(path: string, data: Uint8Array, options?: object): Promise<void> {
  const request: WriteFileRequest = { body: data, headers: writeFileHeaders(path, options) };
  await invokeHost('plugin:fs|write_file', request.body, { headers: request.headers });
}
