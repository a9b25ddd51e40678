// Asks the test page's kernel worker for a banded ball.
import type { ColorMode } from '../../model/parameters';
import type { GenerationResult } from '../../../worker/protocol';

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
  colorMode?: ColorMode;
}

export interface KernelBallRequest {
  id: number;
  radius: number;
  bandHalfHeight: number;
  bandHeight: number;
  segments: number;
  colors: { ballColor: string; detailColor: string; markingColor: string; colorMode: ColorMode };
}

export type KernelBallReply = { id: number; ok: true; result: GenerationResult } | { id: number; ok: false; error: string };

let worker: Worker | null = null;
let counter = 0;

export function buildKernelBall(options: KernelBallOptions): Promise<GenerationResult> {
  worker ??= new Worker(new URL('./kernel-worker.ts', import.meta.url), { type: 'module' });
  const current = worker;
  const request: KernelBallRequest = {
    id: ++counter,
    radius: options.radius,
    bandHalfHeight: options.bandHalfHeight ?? options.radius * 0.12,
    bandHeight: options.bandHeight ?? Math.max(0.6, options.radius * 0.04),
    segments: options.segments ?? 72,
    colors: {
      ballColor: options.color ?? '',
      detailColor: options.detailColor ?? '',
      markingColor: options.markingColor ?? '',
      colorMode: options.colorMode ?? 'multi',
    },
  };
  return new Promise((resolve, reject) => {
    const onMessage = (event: MessageEvent<KernelBallReply>) => {
      const reply = event.data;
      if (reply.id !== request.id) return;
      current.removeEventListener('message', onMessage);
      if (reply.ok) resolve(reply.result);
      else reject(new Error(reply.error));
    };
    current.addEventListener('message', onMessage);
    current.postMessage(request);
  });
}
