/**
 * A Node worker thread behind the surface the generation client expects
 * of a module worker, so that the client can be tested against a real
 * second thread. The thread runs `entry`, a TypeScript module.
 */
import { Worker } from 'node:worker_threads';
import type { GenerationWorker } from '../client';
import type { GenerationReply, GenerationRequest } from '../protocol';

export interface ThreadWorker extends GenerationWorker {
  readonly posted: { request: GenerationRequest; at: number }[];
  terminated: boolean;
  readonly thread: Worker;
}

const bootstrap = new URL('./ts-worker.mjs', import.meta.url);

export function threadWorker(entry: URL): ThreadWorker {
  const thread = new Worker(bootstrap, { workerData: { entry: entry.href } });
  const worker: ThreadWorker = {
    posted: [],
    terminated: false,
    thread,
    postMessage(request: GenerationRequest) {
      worker.posted.push({ request, at: performance.now() });
      thread.postMessage(request);
    },
    terminate() {
      worker.terminated = true;
      void thread.terminate();
    },
    addEventListener(type: 'message' | 'error', listener: (event: never) => void) {
      if (type === 'message') {
        thread.on('message', (data: GenerationReply) => (listener as (e: { data: GenerationReply }) => void)({ data }));
      } else {
        thread.on('error', (error: unknown) =>
          (listener as (e: { message?: string }) => void)({ message: (error as { message?: string } | null)?.message }),
        );
      }
    },
  };
  return worker;
}
