// Builds a ball with a raised equator band in the real kernel, the body tagged body and the band
// tagged detail, and finishes it into a generation result as the studio's worker does.
import { defaultParameters } from '../../model/parameters';
import { finishMesh } from '../../../worker/finish';
import { loadMeshKernel } from '../../../worker/kernel';
import { MaterialRegistry, tagMaterial } from '../../../worker/materials';
import { resultTransferables } from '../../../worker/protocol';
import { unionAll, withSolids } from '../../../worker/solids';
import type { KernelBallReply, KernelBallRequest } from './kernel-source';

async function build(request: KernelBallRequest) {
  const startTime = performance.now();
  const kernel = await loadMeshKernel();
  const { radius, bandHalfHeight, bandHeight, segments } = request;
  const registry = new MaterialRegistry();
  const solid = withSolids((scope) => {
    const body = tagMaterial(kernel.Manifold.sphere(radius, segments), registry, 'body');
    const slab = scope.track(kernel.Manifold.cube([4 * radius, 2 * bandHalfHeight, 4 * radius], true));
    const shell = scope.track(kernel.Manifold.sphere(radius + bandHeight, segments));
    const band = tagMaterial(shell.intersect(slab), registry, 'detail');
    return unionAll(kernel, [body, band]);
  });
  return finishMesh(solid, { ...defaultParameters, ...request.colors }, registry, startTime);
}

self.onmessage = async (event: MessageEvent<KernelBallRequest>) => {
  const request = event.data;
  const port = self as unknown as Worker;
  try {
    const result = await build(request);
    const reply: KernelBallReply = { id: request.id, ok: true, result };
    port.postMessage(reply, resultTransferables(result));
  } catch (error) {
    port.postMessage({ id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) });
  }
};
