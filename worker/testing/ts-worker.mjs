// Starts a TypeScript module in a Node worker thread, for tests and
// benchmarks: `new Worker(thisFile, { workerData: { entry: moduleUrl } })`.
import { workerData } from 'node:worker_threads';
import { register } from 'tsx/esm/api';

register();
await import(workerData.entry);
