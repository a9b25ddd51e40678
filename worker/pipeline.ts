/**
 * PLACEHOLDER — to be replaced by the generation pipeline.
 *
 * Until the real pipeline lands, every request builds a plain body-coloured
 * sphere of the requested diameter and finishes it, so that the worker,
 * the client and the preview can run end to end.
 */
import type { MeshKernel } from './kernel';
import type { GenerationRequest, GenerationResult } from './protocol';
import { MaterialRegistry, tagMaterial } from './materials';
import { sphereSegments } from './quality';
import { finishMesh } from './finish';

/** Builds the design of one request; waits for the kernel first. */
export async function handleGenerationRequest(
  kernel: MeshKernel | PromiseLike<MeshKernel>,
  request: GenerationRequest,
): Promise<GenerationResult> {
  const startTime = performance.now();
  const ready = await kernel;
  const { parameters } = request;
  const registry = new MaterialRegistry();
  const sphere = tagMaterial(
    ready.Manifold.sphere(parameters.diameter / 2, sphereSegments(parameters.quality)),
    registry,
    'body',
  );
  return finishMesh(sphere, parameters, registry, startTime);
}
