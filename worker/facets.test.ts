import { beforeAll, describe, expect, it } from 'vitest';
import { sphereFacetDip, sphereFacets } from './facets';
import { loadMeshKernel, type MeshKernel } from './kernel';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

describe('sphereFacets: the facets of the kernel sphere', () => {
  it.each([
    // segments asked, segments the kernel makes, radius
    [10, 12, 1],
    [18, 20, 21.5],
    [40, 40, 36],
    [112, 112, 120],
  ])('%d segments make %d around at radius %d', (segments, around, radius) => {
    const facets = sphereFacets(kernel, radius, segments);
    expect(facets.around).toBe(around);
    expect(facets.planes).toHaveLength(facets.triangles.length / 3);
    const dip = sphereFacetDip(kernel, segments);
    for (const [f, { normal, offset, spread }] of facets.planes.entries()) {
      // Every corner of a facet lies on its plane, on the sphere, at most its spread from its normal.
      for (let j = 0; j < 3; j++) {
        const c = 3 * facets.triangles[3 * f + j];
        const corner = [facets.corners[c], facets.corners[c + 1], facets.corners[c + 2]];
        expect(Math.hypot(...corner)).toBeCloseTo(radius, 4);
        expect(normal[0] * corner[0] + normal[1] * corner[1] + normal[2] * corner[2]).toBeCloseTo(offset, 4);
      }
      expect(Math.cos(spread) * radius).toBeCloseTo(offset, 4);
      expect(offset).toBeGreaterThanOrEqual(radius * (1 - dip) - 1e-4);
    }
    // Measured once: the same record is handed out again.
    expect(sphereFacets(kernel, radius, segments)).toBe(facets);
  });
});
