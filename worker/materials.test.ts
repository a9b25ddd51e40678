import { beforeAll, describe, expect, it } from 'vitest';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { MaterialRegistry, materialIndex, materialsFromRuns, tagMaterial } from './materials';
import { subtractSolid, unionAll } from './solids';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

describe('materials', () => {
  it.each([
    ['body', 0],
    ['detail', 1],
    ['marking', 2],
    ['other', 2],
  ])('%s has index %d', (tag, index) => {
    expect(materialIndex(tag)).toBe(index);
  });

  it('reads runs as triangle ranges, unknown identifiers as body', () => {
    const registry = new MaterialRegistry();
    registry.add('detail', 7);
    registry.add('marking', 9);
    const materials = materialsFromRuns(
      { triVerts: new Uint32Array(3 * 6), runIndex: new Uint32Array([0, 3, 9, 12, 18]), runOriginalID: new Uint32Array([9, 7, 100, 7]) },
      registry,
    );
    expect([...materials]).toEqual([2, 1, 1, 0, 1, 1]);
  });

  it('covers the rest of the mesh when the run index has no closing entry', () => {
    const registry = new MaterialRegistry();
    registry.add('marking', 3);
    const materials = materialsFromRuns(
      { triVerts: new Uint32Array(3 * 4), runIndex: new Uint32Array([0, 6]), runOriginalID: new Uint32Array([1, 3]) },
      registry,
    );
    expect([...materials]).toEqual([0, 0, 2, 2]);
  });

  it('gives cut faces the material of the cutter and keeps untagged surfaces body', () => {
    const registry = new MaterialRegistry();
    const body = tagMaterial(kernel.Manifold.cube([10, 10, 10], true), registry, 'body');
    const groove = tagMaterial(kernel.Manifold.cube([2, 20, 2], true).translate([0, 0, 5]), registry, 'detail');
    const label = tagMaterial(kernel.Manifold.cube([2, 2, 2], true).translate([0, 0, -5.5]), registry, 'marking');
    const plain = kernel.Manifold.cube([1, 1, 20], true).translate([3, 3, 0]);
    const solid = subtractSolid(unionAll(kernel, [subtractSolid(body, groove), label]), plain);
    const mesh = solid.getMesh();
    const materials = materialsFromRuns(mesh, registry);
    solid.delete();

    const counts = [0, 0, 0];
    const corners = (t: number) =>
      [0, 1, 2].map((i) => [0, 1, 2].map((k) => mesh.vertProperties[mesh.triVerts[3 * t + i] * 3 + k]));
    const e = 1e-4;
    for (let t = 0; t < materials.length; t++) {
      counts[materials[t]]++;
      const points = corners(t);
      // Floor and walls of the groove lie within |x| <= 1, 4 <= z <= 5: the cutter's detail.
      if (points.every(([x, , z]) => Math.abs(x) <= 1 + e && z >= 4 - e && z <= 5 + e)) expect(materials[t]).toBe(1);
      // The label stands out below the bottom face: marking.
      if (points.every(([, , z]) => z <= -5 + e) && points.some(([, , z]) => z < -5.5)) expect(materials[t]).toBe(2);
      // The bore of the untagged cutter stays body.
      if (points.every(([x, y]) => Math.abs(x - 3) <= 0.5 + e && Math.abs(y - 3) <= 0.5 + e)) expect(materials[t]).toBe(0);
    }
    expect(counts.every((c) => c > 0)).toBe(true);
    expect(registry.body.size + registry.detail.size + registry.marking.size).toBe(3);
  });

  it('notes the area each coloured piece keeps in the mesh, and which pieces are gone', () => {
    const registry = new MaterialRegistry();
    const body = tagMaterial(kernel.Manifold.cube([2, 2, 2]), registry, 'body');
    // Its corner inside the body takes 1.5 × 1.5 of one face and 1 × 1.5 of two others: 24 − 5.25 mm² show.
    const half = tagMaterial(kernel.Manifold.cube([2, 2, 2]).translate([1, 0.5, 0.5]), registry, 'detail');
    const buried = tagMaterial(kernel.Manifold.cube([0.5, 0.5, 0.5]).translate([0.5, 0.5, 0.5]), registry, 'marking');
    const ids = [body, half, buried].map((solid) => solid.originalID());
    const solid = unionAll(kernel, [body, half, buried]);
    materialsFromRuns(solid.getMesh(), registry);
    solid.delete();
    expect(registry.meshed.get(ids[1])).toBeCloseTo(18.75, 9);
    expect(registry.meshed.has(ids[0])).toBe(true);
    expect(registry.meshed.has(ids[2])).toBe(false);
  });

  it('a second tag overrides the earlier ones of the parts it contains', () => {
    const registry = new MaterialRegistry();
    const marked = tagMaterial(kernel.Manifold.cube([1, 1, 1]), registry, 'marking');
    const all = tagMaterial(marked, registry, 'detail');
    const mesh = all.getMesh();
    all.delete();
    expect(new Set(materialsFromRuns(mesh, registry))).toEqual(new Set([1]));
  });
});
