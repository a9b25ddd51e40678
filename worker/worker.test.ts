import { describe, expect, it, vi } from 'vitest';
import { defaultParameters } from '../web/model/parameters';
import type { GenerationReply, GenerationRequest, GenerationResult } from './protocol';
import { serveGenerationRequests, type RequestHandler, type RequestPort } from './worker';

function fakePort(failPosts = 0) {
  let listener: ((event: { data: GenerationRequest }) => void) | undefined;
  const replies: { reply: GenerationReply; transfer?: Transferable[] }[] = [];
  let failures = failPosts;
  const port: RequestPort = {
    postMessage(reply, transfer) {
      if (reply.ok && failures-- > 0) throw new DOMException('could not be cloned', 'DataCloneError');
      replies.push({ reply, transfer });
    },
    addEventListener: (_type, l) => (listener = l),
  };
  const send = (id: number) => listener!({ data: { id, parameters: defaultParameters } });
  return { port, replies, send };
}

const result = (tag: string): GenerationResult =>
  ({
    positions: new Float32Array(3),
    indices: new Uint32Array(3),
    previewPositions: new Float32Array(6),
    previewIndices: new Uint32Array(3),
    previewNormals: new Float32Array(6),
    triangleMaterials: new Uint8Array(1),
    previewTriangleMaterials: new Uint8Array(1),
    color: tag,
  }) as GenerationResult;

describe('serveGenerationRequests', () => {
  it('hands over the seven mesh buffers in their order', async () => {
    const { port, replies, send } = fakePort();
    const built = result('a');
    serveGenerationRequests(port, () => built);
    send(4);
    await vi.waitFor(() => expect(replies).toHaveLength(1));
    const [{ reply, transfer }] = replies;
    expect(reply).toEqual({ id: 4, ok: true, result: built });
    expect(transfer).toEqual([
      built.positions.buffer,
      built.indices.buffer,
      built.previewPositions.buffer,
      built.previewIndices.buffer,
      built.previewNormals.buffer,
      built.triangleMaterials.buffer,
      built.previewTriangleMaterials.buffer,
    ]);
  });

  it.each([
    ['an error', new Error('Lattice mode requires a triangle or hexagon pattern.'), 'Lattice mode requires a triangle or hexagon pattern.'],
    ['a text', 'plain words', 'plain words'],
    ['a number', 42, '42'],
    ['nothing', undefined, 'undefined'],
  ])('answers %s raised by the build with its text and goes on serving', async (_kind, raised, text) => {
    const { port, replies, send } = fakePort();
    let calls = 0;
    serveGenerationRequests(port, () => {
      if (calls++ === 0) throw raised;
      return result('next');
    });
    send(1);
    send(2);
    await vi.waitFor(() => expect(replies).toHaveLength(2));
    expect(replies[0]).toEqual({ reply: { id: 1, ok: false, error: text }, transfer: undefined });
    expect(replies[1].reply).toMatchObject({ id: 2, ok: true });
  });

  it('answers with a failure when posting the success fails', async () => {
    const { port, replies, send } = fakePort(1);
    serveGenerationRequests(port, () => result('a'));
    send(9);
    await vi.waitFor(() => expect(replies).toHaveLength(1));
    expect(replies[0].reply).toEqual({ id: 9, ok: false, error: 'could not be cloned' });
    expect(replies[0].transfer).toBeUndefined();
  });

  it('builds one request at a time, answering in arrival order', async () => {
    const { port, replies, send } = fakePort();
    const running: number[] = [];
    let overlap = false;
    const handle: RequestHandler = async (_kernel, request) => {
      if (running.length) overlap = true;
      running.push(request.id);
      await new Promise((resolve) => setTimeout(resolve, request.id === 1 ? 60 : 5));
      running.pop();
      return result(String(request.id));
    };
    serveGenerationRequests(port, handle);
    send(1);
    send(2);
    send(3);
    await vi.waitFor(() => expect(replies).toHaveLength(3));
    expect(replies.map((r) => r.reply.id)).toEqual([1, 2, 3]);
    expect(overlap).toBe(false);
  });
});
