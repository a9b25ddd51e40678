import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { GenerationClient, quietPeriodMs, workerStoppedMessage, type GenerationStatus, type GenerationWorker } from './client';
import type { GenerationReply, GenerationRequest, GenerationResult } from './protocol';
import { threadWorker, type ThreadWorker } from './testing/node-worker';

const scripted = new URL('./testing/scripted-worker.ts', import.meta.url);
const real = new URL('./testing/generation-worker.ts', import.meta.url);

const design = (template: string, changes: Partial<DesignParameters> = {}): DesignParameters => ({
  ...defaultParameters,
  template,
  ...changes,
});

let clients: GenerationClient[] = [];
afterEach(() => {
  for (const client of clients) client.dispose();
  clients = [];
});

function threadClient(entry = scripted) {
  const workers: ThreadWorker[] = [];
  const client = new GenerationClient(() => {
    const worker = threadWorker(entry);
    workers.push(worker);
    return worker;
  });
  clients.push(client);
  const posted = () => workers.flatMap((w) => w.posted.map((p) => p.request.id));
  return { client, workers, posted };
}

const settle = (client: GenerationClient, state: GenerationStatus['state'], timeout = 15_000) =>
  vi.waitFor(() => expect(client.getStatus().state).toBe(state), { timeout, interval: 10 });

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('GenerationClient with a worker thread', () => {
  it('turns a burst of edits into one request for the last record, 320 ms after it', async () => {
    const { client, workers, posted } = threadClient();
    client.setDesign(design('first'));
    client.setEnabled(true);
    expect(client.getStatus().state).toBe('building');
    let lastEdit = 0;
    for (const name of ['second', 'third', 'last']) {
      await sleep(60);
      client.setDesign(design(name));
      lastEdit = performance.now();
    }
    await settle(client, 'ready');
    expect(posted()).toEqual([1]);
    expect(workers).toHaveLength(1);
    const { request, at } = workers[0].posted[0];
    expect(request.parameters.template).toBe('last');
    expect(at - lastEdit).toBeGreaterThanOrEqual(quietPeriodMs - 5);
    expect(client.getStatus().ball?.color).toBe(`${workers[0].thread.threadId}:1`);
  });

  it('replaces a busy worker at once and never accepts the abandoned build', async () => {
    const { client, workers, posted } = threadClient();
    client.setDesign(design('slow:1500'));
    client.setEnabled(true);
    await vi.waitFor(() => expect(posted()).toEqual([1]), { timeout: 5000, interval: 5 });
    client.setDesign(design('quick'));
    expect(workers[0].terminated).toBe(true);
    expect(workers).toHaveLength(2);
    expect(client.getStatus().state).toBe('building');
    await settle(client, 'ready');
    expect(posted()).toEqual([1, 2]);
    expect(workers[1].posted.map((p) => p.request.id)).toEqual([2]);
    expect(client.getStatus().ball?.color).toBe(`${workers[1].thread.threadId}:2`);
  });

  it('numbers requests over the whole life of the client, across closing and reopening', async () => {
    const { client, workers, posted } = threadClient();
    client.setDesign(design('a'));
    client.setEnabled(true);
    await settle(client, 'ready');
    client.setDesign(design('b'));
    await settle(client, 'ready');
    const kept = client.getStatus().ball;
    client.setEnabled(false);
    expect(client.getStatus()).toEqual({ ball: kept, state: 'idle', error: null });
    expect(workers[0].terminated).toBe(true);
    client.setEnabled(true);
    // The previous mesh stays on stage until the new one arrives.
    expect(client.getStatus().ball).toBe(kept);
    await settle(client, 'ready');
    expect(posted()).toEqual([1, 2, 3]);
    expect(workers).toHaveLength(2);
    expect(client.getStatus().ball?.color).toBe(`${workers[1].thread.threadId}:3`);
  });

  it('posts nothing when the editor closes inside the quiet period', async () => {
    const { client, posted } = threadClient();
    client.setDesign(design('a'));
    client.setEnabled(true);
    client.setEnabled(false);
    await sleep(quietPeriodMs + 150);
    expect(posted()).toEqual([]);
    expect(client.getStatus()).toEqual({ ball: null, state: 'idle', error: null });
  });

  it.each([
    ['an error', 'fail:Wall thickness must be smaller than the ball radius.', 'Wall thickness must be smaller than the ball radius.'],
    ['a plain value', 'throw:not an error', 'not an error'],
  ])('keeps the last mesh when a build raises %s, and clears the text on the next edit', async (_kind, script, text) => {
    const { client, workers } = threadClient();
    client.setDesign(design('good'));
    client.setEnabled(true);
    await settle(client, 'ready');
    const ball = client.getStatus().ball;
    client.setDesign(design(script));
    await settle(client, 'error');
    expect(client.getStatus()).toEqual({ ball, state: 'error', error: text });
    client.setDesign(design('good'));
    expect(client.getStatus()).toEqual({ ball, state: 'building', error: null });
    await settle(client, 'ready');
    // A failure reply keeps the worker in service.
    expect(workers).toHaveLength(1);
  });

  it('reports an error event without a message, and replaces that worker on the next edit', async () => {
    const { client, workers, posted } = threadClient();
    client.setDesign(design('crash'));
    client.setEnabled(true);
    await settle(client, 'error');
    expect(client.getStatus().error).toBe(workerStoppedMessage);
    client.setDesign(design('good'));
    expect(workers).toHaveLength(2);
    expect(workers[0].terminated).toBe(true);
    await settle(client, 'ready');
    expect(posted()).toEqual([1, 2]);
    expect(client.getStatus().ball?.color).toBe(`${workers[1].thread.threadId}:2`);
  });

  it('gets a measured mesh from the real generation worker', async () => {
    const { client } = threadClient(real);
    client.setDesign(design('creative', { diameter: 40, quality: 'draft', mode: 'solid', pattern: 'none', seamPattern: 'none', markings: [] }));
    client.setEnabled(true);
    await settle(client, 'ready', 30_000);
    const ball = client.getStatus().ball!;
    expect(ball.stats.triangles).toBe(ball.indices.length / 3);
    expect(ball.positions).toBeInstanceOf(Float32Array);
    expect(ball.stats.volume / ((4 / 3) * Math.PI * 20 ** 3)).toBeGreaterThan(0.97);
    expect(ball.stats.dimensions[1]).toBeCloseTo(40, 1);
    expect(ball.color).toBe(defaultParameters.ballColor);
  });
});

describe('GenerationClient replies', () => {
  /** A stand-in worker that the test answers by hand. */
  function handWorker() {
    const listeners: ((event: { data: GenerationReply }) => void)[] = [];
    const requests: GenerationRequest[] = [];
    const worker: GenerationWorker = {
      postMessage: (request) => requests.push(request),
      terminate: () => {},
      addEventListener: (type: string, listener: never) => {
        if (type === 'message') listeners.push(listener);
      },
    };
    const reply = (data: GenerationReply) => listeners.forEach((l) => l({ data }));
    return { worker, requests, reply };
  }

  it('ignores a reply whose number is not the latest posted one', async () => {
    vi.useFakeTimers();
    try {
      const hand = handWorker();
      const client = new GenerationClient(() => hand.worker);
      clients.push(client);
      const seen: GenerationStatus[] = [];
      client.subscribe((status) => seen.push(status));
      client.setDesign(defaultParameters);
      client.setEnabled(true);
      vi.advanceTimersByTime(quietPeriodMs - 1);
      expect(hand.requests).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(hand.requests.map((r) => r.id)).toEqual([1]);
      const before = client.getStatus();
      const result = { color: 'x' } as GenerationResult;
      hand.reply({ id: 7, ok: true, result });
      hand.reply({ id: 0, ok: false, error: 'stale' });
      expect(client.getStatus()).toBe(before);
      hand.reply({ id: 1, ok: true, result });
      expect(client.getStatus()).toEqual({ ball: result, state: 'ready', error: null });
      expect(seen.map((s) => s.state)).toEqual(['building', 'ready']);
    } finally {
      vi.useRealTimers();
    }
  });
});
