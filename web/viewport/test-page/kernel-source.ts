// Asks the test page's kernel worker for a ball and hands the result over as the studio would.
import type { PreviewSource } from '../preview-model';

export interface KernelBallOptions {
  radius: number;
  /** Half the height of the equator band, millimetres. */
  bandHalfHeight?: number;
  /** How far the band stands proud of the body, millimetres. */
  bandHeight?: number;
  segments?: number;
  color?: string;
  detailColor?: string;
  markingColor?: string;
  colorMode?: string;
}

export interface KernelBallRequest {
  id: number;
  radius: number;
  bandHalfHeight: number;
  bandHeight: number;
  segments: number;
}

type Arrays = Pick<PreviewSource, 'previewPositions' | 'previewNormals' | 'previewIndices'> & {
  previewTriangleMaterials: Uint8Array;
};

export type KernelBallReply = { id: number; ok: true; arrays: Arrays } | { id: number; ok: false; error: string };

let worker: Worker | null = null;
let counter = 0;

export function buildInWorker(options: KernelBallOptions): Promise<PreviewSource> {
  worker ??= new Worker(new URL('./kernel-worker.ts', import.meta.url), { type: 'module' });
  const current = worker;
  const request: KernelBallRequest = {
    id: ++counter,
    radius: options.radius,
    bandHalfHeight: options.bandHalfHeight ?? options.radius * 0.12,
    bandHeight: options.bandHeight ?? Math.max(0.6, options.radius * 0.04),
    segments: options.segments ?? 72,
  };
  return new Promise((resolve, reject) => {
    const onMessage = (event: MessageEvent<KernelBallReply>) => {
      const reply = event.data;
      if (reply.id !== request.id) return;
      current.removeEventListener('message', onMessage);
      if (!reply.ok) return reject(new Error(reply.error));
      resolve({
        ...reply.arrays,
        color: options.color ?? '',
        detailColor: options.detailColor ?? '',
        markingColor: options.markingColor ?? '',
        colorMode: options.colorMode ?? 'multi',
      });
    };
    current.addEventListener('message', onMessage);
    current.addEventListener('error', (event) => reject(new Error(event.message || 'worker failed')), { once: true });
    current.postMessage(request);
  });
}
