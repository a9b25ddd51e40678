/**
 * The studio side of generation: turns design edits into numbered
 * requests after 320 ms of quiet, replaces a busy worker on a change,
 * drops stale replies and reports a `GenerationStatus`.
 */
import type { DesignParameters } from '../web/model/parameters';
import type { GenerationReply, GenerationRequest, GenerationResult } from './protocol';

export type BuildState = 'idle' | 'building' | 'ready' | 'error';

export interface GenerationStatus {
  /** The latest accepted result; never cleared. */
  ball: GenerationResult | null;
  state: BuildState;
  error: string | null;
}

/** What the client needs of a worker: a module worker, or a stand-in with the same surface. */
export interface GenerationWorker {
  postMessage(message: GenerationRequest): void;
  terminate(): void;
  addEventListener(type: 'message', listener: (event: { data: GenerationReply }) => void): void;
  addEventListener(type: 'error', listener: (event: { message?: string }) => void): void;
}

export type WorkerFactory = () => GenerationWorker;

export const quietPeriodMs = 320;
export const workerStoppedMessage = 'The geometry worker stopped unexpectedly.';

export function startGenerationWorker(): GenerationWorker {
  return new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }) as unknown as GenerationWorker;
}

export class GenerationClient {
  private status: GenerationStatus = { ball: null, state: 'idle', error: null };
  private readonly listeners = new Set<(status: GenerationStatus) => void>();
  private worker: GenerationWorker | null = null;
  /** The current worker raised an error event; it is not trusted with another request. */
  private workerFailed = false;
  private counter = 0;
  private latestPosted = 0;
  private busy = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private enabled = false;
  private design: DesignParameters | null = null;

  constructor(private readonly createWorker: WorkerFactory = startGenerationWorker) {}

  getStatus(): GenerationStatus {
    return this.status;
  }

  /** Calls the listener on every status change; returns the unsubscribe function. */
  subscribe(listener: (status: GenerationStatus) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** A new design record; every update counts as a change, equal values included. */
  setDesign(parameters: DesignParameters): void {
    this.design = parameters;
    if (this.enabled) this.change();
  }

  /** Whether the editor is open. Opening starts a fresh worker and a build; closing stops both. */
  setEnabled(enabled: boolean): void {
    if (enabled === this.enabled) return;
    this.enabled = enabled;
    if (enabled) {
      this.replaceWorker();
      this.change();
    } else {
      this.cancelTimer();
      this.stopWorker();
      this.busy = false;
      this.update({ state: 'idle' });
    }
  }

  /** The owner goes away: stop the worker and any pending build. */
  dispose(): void {
    this.cancelTimer();
    this.stopWorker();
    this.enabled = false;
    this.busy = false;
    this.listeners.clear();
  }

  private change(): void {
    this.cancelTimer();
    if (this.busy || this.workerFailed || !this.worker) {
      this.busy = false;
      this.replaceWorker();
    }
    this.update({ state: 'building', error: null });
    this.timer = setTimeout(() => this.post(), quietPeriodMs);
  }

  private post(): void {
    this.timer = null;
    const parameters = this.design;
    if (!parameters || !this.worker) return;
    this.counter += 1;
    this.latestPosted = this.counter;
    this.busy = true;
    this.worker.postMessage({ id: this.counter, parameters });
  }

  private replaceWorker(): void {
    this.stopWorker();
    const worker = this.createWorker();
    this.worker = worker;
    this.workerFailed = false;
    worker.addEventListener('message', (event) => {
      if (worker === this.worker) this.receive(event.data);
    });
    worker.addEventListener('error', (event) => {
      if (worker !== this.worker) return;
      this.busy = false;
      this.workerFailed = true;
      this.update({ state: 'error', error: event?.message || workerStoppedMessage });
    });
  }

  private stopWorker(): void {
    const worker = this.worker;
    this.worker = null;
    this.workerFailed = false;
    worker?.terminate();
  }

  private receive(reply: GenerationReply): void {
    if (!reply || reply.id !== this.latestPosted) return;
    this.busy = false;
    if (reply.ok) this.update({ ball: reply.result, state: 'ready', error: null });
    else this.update({ state: 'error', error: reply.error });
  }

  private cancelTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private update(change: Partial<GenerationStatus>): void {
    this.status = { ...this.status, ...change };
    for (const listener of this.listeners) listener(this.status);
  }
}
