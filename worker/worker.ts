/**
 * The generation worker: answers every request with exactly one reply, in
 * arrival order, and goes on serving after a failure.
 */
import { loadMeshKernel, type MeshKernel } from './kernel';
import { handleGenerationRequest } from './pipeline';
import { resultTransferables, type GenerationReply, type GenerationRequest, type GenerationResult } from './protocol';

/** What the handler needs of its side of the channel: a module worker's scope, or a stand-in for it. */
export interface RequestPort {
  postMessage(message: GenerationReply, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: { data: GenerationRequest }) => void): void;
}

export type RequestHandler = (
  kernel: MeshKernel | PromiseLike<MeshKernel>,
  request: GenerationRequest,
) => Promise<GenerationResult> | GenerationResult;

/** The text a failed build reports: an error's message, or the text form of any other raised value. */
export function failureText(value: unknown): string {
  return value instanceof Error ? value.message : String(value);
}

/**
 * Serves requests on the port. Builds run one at a time in arrival order;
 * a success hands over the seven mesh buffers, any error (also one raised
 * while posting) is answered with its text.
 */
export function serveGenerationRequests(port: RequestPort, handle: RequestHandler = handleGenerationRequest): void {
  let queue: Promise<void> = Promise.resolve();
  port.addEventListener('message', (event) => {
    const request = event.data;
    queue = queue.then(() => answer(port, handle, request));
  });
}

async function answer(port: RequestPort, handle: RequestHandler, request: GenerationRequest): Promise<void> {
  const id = request?.id;
  try {
    // The kernel load starts with the first request and is then remembered.
    const result = await handle(loadMeshKernel(), request);
    port.postMessage({ id, ok: true, result }, resultTransferables(result));
  } catch (error) {
    try {
      port.postMessage({ id, ok: false, error: failureText(error) });
    } catch {
      // Nothing more can be said on a closed port.
    }
  }
}

declare const WorkerGlobalScope: { new (): unknown } | undefined;
if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  serveGenerationRequests(self as unknown as RequestPort);
}
