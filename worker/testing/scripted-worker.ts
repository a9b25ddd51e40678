/**
 * A worker thread that serves requests like the generation worker but
 * builds nothing: the design's `template` text scripts the answer.
 * - "slow:<ms>": succeed after the given time
 * - "fail:<text>": raise an error with that text
 * - "throw:<text>": raise the plain text, not an error object
 * - "crash": fail outside the handler, as an uncaught non-error value
 * - anything else: succeed at once
 * A success carries "<thread id>:<request id>" as its colour.
 */
import { threadId } from 'node:worker_threads';
import type { GenerationResult } from '../protocol';
import { serveGenerationRequests } from '../worker';
import { threadPort } from './thread-port';

const empty = (): GenerationResult => ({
  positions: new Float32Array(3),
  indices: new Uint32Array(3),
  previewPositions: new Float32Array(3),
  previewIndices: new Uint32Array(3),
  previewNormals: new Float32Array(3),
  triangleMaterials: new Uint8Array(1),
  previewTriangleMaterials: new Uint8Array(1),
  color: '',
  detailColor: '',
  markingColor: '',
  colorMode: 'multi',
  stats: {
    vertices: 1,
    triangles: 1,
    volume: 0,
    surfaceArea: 0,
    genus: 0,
    watertight: true,
    nonManifoldEdges: 0,
    components: 0,
    componentVolumes: [],
    buildTimeMs: 0,
    dimensions: [0, 0, 0],
    warnings: [],
  },
});

serveGenerationRequests(threadPort(), async (_kernel, request) => {
  const script = String(request.parameters.template);
  const [command, argument = ''] = [script.slice(0, script.indexOf(':')), script.slice(script.indexOf(':') + 1)];
  if (command === 'slow') await new Promise((resolve) => setTimeout(resolve, Number(argument)));
  if (command === 'fail') throw new Error(argument);
  if (command === 'throw') throw argument;
  if (script === 'crash') {
    setTimeout(() => {
      throw { reason: 'no message' };
    });
    return new Promise<never>(() => {});
  }
  return { ...empty(), color: `${threadId}:${request.id}` };
});
