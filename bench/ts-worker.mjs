// Starts a TypeScript module in a Node worker thread (benchmarks and tests).
import { workerData } from 'node:worker_threads';
import { register } from 'tsx/esm/api';

register();
await import(workerData.entry);
