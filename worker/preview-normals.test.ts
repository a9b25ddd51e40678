import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { creasePreviewMesh } from './preview-normals';
import { chain, placeAlong, subtractSolid, unionAll } from './solids';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function pitted(segments: number, pits: number): Manifold {
  const golden = Math.PI * (3 - Math.sqrt(5));
  const cutters: Manifold[] = [];
  for (let i = 0; i < pits; i++) {
    const y = 1 - (2 * (i + 0.5)) / pits;
    const r = Math.sqrt(1 - y * y);
    const d = [Math.cos(golden * i) * r, y, Math.sin(golden * i) * r];
    const placement = placeAlong(d, d.map((v) => v * 20));
    cutters.push(chain(kernel.Manifold.cylinder(4, 1.5, 1.5, 16, true), (s) => s.transform(placement)));
  }
  return subtractSolid(kernel.Manifold.sphere(20, segments), unionAll(kernel, cutters));
}

const solids: [string, () => Manifold][] = [
  ['a cube', () => kernel.Manifold.cube([10, 10, 10], true)],
  ['a cylinder', () => kernel.Manifold.cylinder(10, 4, 4, 24, true)],
  ['a smooth sphere', () => kernel.Manifold.sphere(10, 40)],
  ['a cube minus a sphere', () => kernel.Manifold.cube([10, 10, 10], true).subtract(kernel.Manifold.sphere(6.5, 48))],
  ['a ball with creased pits', () => pitted(96, 30)],
];

describe('creasePreviewMesh', () => {
  it.each(solids)('matches the kernel normals of %s', (_name, make) => {
    const solid = make();
    const mesh = solid.getMesh();
    const withNormals = solid.calculateNormals(0, 32);
    const reference = withNormals.getMesh(0);
    solid.delete();
    withNormals.delete();

    const ours = creasePreviewMesh(mesh.vertProperties, mesh.triVerts, 32, mesh)!;
    expect(ours).not.toBeNull();
    // Same split vertices, same triangles, same order.
    expect(ours.positions.length / 3).toBe(reference.vertProperties.length / 6);
    expect(ours.indices.length).toBe(reference.triVerts.length);
    let close = 0;
    let worst = 0;
    for (let h = 0; h < ours.indices.length; h++) {
      const a = reference.triVerts[h] * 6;
      const b = ours.indices[h] * 3;
      let difference = 0;
      for (let k = 0; k < 3; k++) {
        expect(ours.positions[b + k]).toBe(reference.vertProperties[a + k]);
        difference = Math.max(difference, Math.abs(ours.normals[b + k] - reference.vertProperties[a + 3 + k]));
      }
      if (difference < 1e-5) close++;
      worst = Math.max(worst, difference);
    }
    // Thin fragments of a cut are measured in single precision here and in double in the kernel.
    expect(close / ours.indices.length).toBeGreaterThan(0.995);
    expect(worst).toBeLessThan(0.02);
  });

  it('gives unit normals and splits a cube corner three ways', () => {
    const cube = kernel.Manifold.cube([2, 2, 2], true);
    const mesh = cube.getMesh();
    cube.delete();
    const preview = creasePreviewMesh(mesh.vertProperties, mesh.triVerts, 32, mesh)!;
    expect(preview.positions.length / 3).toBe(24);
    for (let v = 0; v < 24; v++) {
      const [x, y, z] = preview.normals.subarray(3 * v, 3 * v + 3);
      expect(Math.hypot(x, y, z)).toBeCloseTo(1, 6);
      // Each cube normal is an axis.
      expect([Math.abs(x), Math.abs(y), Math.abs(z)].sort()).toEqual([0, 0, 1]);
    }
  });

  it.each([
    ['an open mesh', new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]), new Uint32Array([0, 1, 2])],
    ['no triangles', new Float32Array(0), new Uint32Array(0)],
    ['an index out of range', new Float32Array([0, 0, 0]), new Uint32Array([0, 1, 2, 2, 1, 0])],
  ])('declines %s', (_name, positions, indices) => {
    expect(creasePreviewMesh(positions, indices, 32)).toBeNull();
  });
});
