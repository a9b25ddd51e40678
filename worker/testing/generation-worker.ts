/** The real generation worker, served on a Node worker thread. */
import { serveGenerationRequests } from '../worker';
import { threadPort } from './thread-port';

serveGenerationRequests(threadPort());
