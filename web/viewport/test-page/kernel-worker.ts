// Builds a ball with a raised equator band in the real kernel: the body tagged body, the band
// tagged detail, meshed with normals split at 32-degree creases as the studio's worker does.
import type { Manifold } from 'manifold-3d';
import { loadMeshKernel } from '../../../worker/kernel';
import { MaterialRegistry, materialsFromRuns, tagMaterial } from '../../../worker/materials';
import { unionAll, withSolids } from '../../../worker/solids';
import type { KernelBallReply, KernelBallRequest } from './kernel-source';

async function build(request: KernelBallRequest) {
  const kernel = await loadMeshKernel();
  const { radius, bandHalfHeight, bandHeight, segments } = request;
  const registry = new MaterialRegistry();
  return withSolids((scope) => {
    const body = tagMaterial(kernel.Manifold.sphere(radius, segments), registry, 'body');
    const slab = scope.track(kernel.Manifold.cube([4 * radius, 2 * bandHalfHeight, 4 * radius], true));
    const shell = scope.track(kernel.Manifold.sphere(radius + bandHeight, segments));
    const band = tagMaterial(shell.intersect(slab), registry, 'detail');
    const solid: Manifold = scope.track(unionAll(kernel, [body, band]));
    const withNormals = scope.track(solid.calculateNormals(0, 32));
    const mesh = withNormals.getMesh(0);
    const count = mesh.vertProperties.length / mesh.numProp;
    const positions = new Float32Array(count * 3);
    const normals = new Float32Array(count * 3);
    for (let v = 0; v < count; v += 1) {
      for (let k = 0; k < 3; k += 1) {
        positions[v * 3 + k] = mesh.vertProperties[v * mesh.numProp + k];
        normals[v * 3 + k] = mesh.vertProperties[v * mesh.numProp + 3 + k];
      }
    }
    return {
      previewPositions: positions,
      previewNormals: normals,
      previewIndices: new Uint32Array(mesh.triVerts),
      previewTriangleMaterials: materialsFromRuns(mesh, registry),
    };
  });
}

self.onmessage = async (event: MessageEvent<KernelBallRequest>) => {
  const request = event.data;
  try {
    const arrays = await build(request);
    const reply: KernelBallReply = { id: request.id, ok: true, arrays };
    const buffers = Object.values(arrays).map((list) => list.buffer as ArrayBuffer);
    (self as unknown as Worker).postMessage(reply, buffers);
  } catch (error) {
    const reply: KernelBallReply = { id: request.id, ok: false, error: error instanceof Error ? error.message : String(error) };
    (self as unknown as Worker).postMessage(reply);
  }
};
