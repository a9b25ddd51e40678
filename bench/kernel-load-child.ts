// One cold kernel load, timed inside a fresh worker thread.
import { parentPort } from 'node:worker_threads';
import { loadMeshKernel } from '../worker/kernel';

const start = performance.now();
await loadMeshKernel();
parentPort?.postMessage(performance.now() - start);
