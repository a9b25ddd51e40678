import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import {
  applySurfacePattern,
  buildBody,
  buildDotsOrSpikes,
  buildNetworkShell,
  buildPerforations,
  buildReliefCells,
  featureCentres,
  insetCell,
  patternCells,
  wallTooThickMessage,
} from './bodies';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { subtractSolid } from './solids';
import { geodesicSphere, hexagonCells, tangentPolygon, triangleCells, type SurfaceCell } from './sphere-networks';
import { isReleased, draftParameters as params, measure, partCount } from './testing/solid-checks';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

/** Distance from the centre to the nearest face plane of a convex solid around it; the solid is kept. */
function inscribedRadius(solid: Manifold): number {
  const { vertProperties: p, triVerts: t, numProp: k } = solid.getMesh();
  let nearest = Infinity;
  for (let i = 0; i < t.length; i += 3) {
    const [a, b, c] = [t[i] * k, t[i + 1] * k, t[i + 2] * k];
    const u = [p[b] - p[a], p[b + 1] - p[a + 1], p[b + 2] - p[a + 2]];
    const v = [p[c] - p[a], p[c + 1] - p[a + 1], p[c + 2] - p[a + 2]];
    const normal = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
    const distance = Math.abs(normal[0] * p[a] + normal[1] * p[a + 1] + normal[2] * p[a + 2]) / Math.hypot(...normal);
    nearest = Math.min(nearest, distance);
  }
  return nearest;
}

const ballVolume = (r: number) => (4 / 3) * Math.PI * r ** 3;

describe('buildBody', () => {
  it.each([
    ['solid', ballVolume(30)],
    ['shell', ballVolume(30) - ballVolume(28)],
    ['perforated', ballVolume(30) - ballVolume(28)],
  ] as const)('%s body of radius 30 with a 2 mm wall has the analytic volume', (mode, expected) => {
    const volume = measure(buildBody(kernel, 30, params({ mode, wallThickness: 2, quality: 'standard' })), (s) => s.volume());
    // A tessellated sphere is slightly smaller than the true one.
    expect(volume / expected).toBeGreaterThan(0.985);
    expect(volume / expected).toBeLessThan(1);
  });

  it('a solid body ignores the wall', () => {
    const volume = measure(buildBody(kernel, 10, params({ mode: 'solid', wallThickness: 12 })), (s) => s.volume());
    expect(volume).toBeGreaterThan(0.97 * ballVolume(10));
  });

  it.each([10, 12])('refuses a wall of %d on a hollow body of radius 10', (wallThickness) => {
    expect(() => buildBody(kernel, 10, params({ mode: 'shell', wallThickness }))).toThrow(wallTooThickMessage);
  });
});

describe('featureCentres', () => {
  it.each([
    // mode, density, count
    ['perforated', 1, 42],
    ['perforated', 2, 162],
    ['perforated', 3, 642],
    ['solid', 1, 42],
    ['solid', 2, 92],
    ['solid', 3, 162],
    ['shell', 3, 162],
    // Out of range: held to 1…3.
    ['perforated', 0, 42],
    ['perforated', -4, 42],
    ['perforated', 10, 642],
    ['perforated', Number.POSITIVE_INFINITY, 642],
    ['solid', 0, 42],
    ['solid', 10, 162],
    // In range but not whole: used as it is (2^1.5 ≈ 2.83 rounds to 3, 1.5 + 1 to 3).
    ['perforated', 1.5, 92],
    ['solid', 1.5, 92],
  ] as const)('%s at density %d gives %d unit directions', (mode, density, count) => {
    const centres = featureCentres(params({ mode, density }));
    expect(centres).toHaveLength(count);
    for (const d of centres) expect(Math.hypot(...d)).toBeCloseTo(1, 12);
  });
});

describe('buildPerforations', () => {
  it.each(['dots', 'spikes'] as const)('cuts one through-hole per centre for %s (42 holes: genus 41)', (pattern) => {
    const p = params({ mode: 'perforated', pattern, density: 1, wallThickness: 1.8, featureWidth: 2.4 });
    const shell = subtractSolid(buildBody(kernel, 36, p), buildPerforations(kernel, p, 36));
    expect(measure(shell, (s) => [s.genus(), partCount(s)])).toEqual([41, 1]);
  });

  it('narrows spike holes towards the outside', () => {
    const p = params({ mode: 'perforated', density: 1, wallThickness: 1.8, featureWidth: 2.4 });
    const dots = measure(buildPerforations(kernel, { ...p, pattern: 'dots' }, 36), (s) => s.volume());
    const spikes = measure(buildPerforations(kernel, { ...p, pattern: 'spikes' }, 36), (s) => s.volume());
    const cutter = Math.PI * 1.2 ** 2 * (2 * 1.8 + 2);
    expect(dots / (42 * cutter)).toBeCloseTo(1, 1);
    expect(spikes).toBeLessThan(0.5 * dots);
  });

  it.each([
    // pattern, density, width: separate cutters written as one mesh, or cutters that overlap and are united
    ['dots', 2, 2.4],
    ['spikes', 1, 2.4],
    ['dots', 1, 20],
    // 642 frusta: the mesh is no coarser for many parts.
    ['dots', 3, 2.1],
  ] as const)('%s at density %d, width %d: the same shell as uniting one frustum per hole', (pattern, density, featureWidth) => {
    const p = params({ mode: 'perforated', pattern, density, wallThickness: 1.8, featureWidth, quality: 'draft' });
    const shape = (s: Manifold) => [s.genus(), partCount(s), s.volume()];
    const fast = measure(subtractSolid(buildBody(kernel, 36, p), buildPerforations(kernel, p, 36, 'mesh')), shape);
    const plain = measure(subtractSolid(buildBody(kernel, 36, p), buildPerforations(kernel, p, 36, 'union')), shape);
    expect(fast.slice(0, 2)).toEqual(plain.slice(0, 2));
    expect(Math.abs(fast[2] / plain[2] - 1)).toBeLessThan(1e-9);
  });
});

describe('patternCells', () => {
  it.each([
    // pattern, cellFrequency, cells
    ['triangles', 1, 20],
    ['triangles', 3, 180],
    ['triangles', 8, 1280],
    ['hexagons', 1, 12],
    ['hexagons', 3, 92],
    ['hexagons', 8, 642],
    ['dots', 2, 80],
    ['triangles', 12, 1280],
    ['triangles', 0, 20],
    ['hexagons', 2.5, 92],
  ] as const)('%s at frequency %d give %d cells', (pattern, cellFrequency, count) => {
    expect(patternCells(params({ pattern, cellFrequency }))).toHaveLength(count);
  });

  it('hexagon cells include exactly 12 pentagons', () => {
    const cells = patternCells(params({ pattern: 'hexagons', cellFrequency: 4 }));
    expect(cells.filter((cell) => cell.boundary.length === 5)).toHaveLength(12);
  });
});

describe('insetCell', () => {
  function signedArea(polygon: readonly (readonly number[])[]): number {
    let sum = 0;
    for (let k = 0; k < polygon.length; k++) {
      const [x0, y0] = polygon[k];
      const [x1, y1] = polygon[(k + 1) % polygon.length];
      sum += x0 * y1 - x1 * y0;
    }
    return sum / 2;
  }

  /** The linear factor by which the cell was shrunk. */
  function factorOf(cell: SurfaceCell, radius: number, width: number): number {
    const full = tangentPolygon(cell, radius);
    const { polygon } = insetCell(cell, radius, width);
    const k = full.findIndex(([x, y]) => Math.hypot(x, y) > 1e-9);
    const match = polygon.find(([x, y]) => Math.abs(x * full[k][1] - y * full[k][0]) < 1e-9 && x * full[k][0] + y * full[k][1] > 0)!;
    return Math.hypot(...match) / Math.hypot(...full[k]);
  }

  const cellsOf = (kind: 'triangles' | 'hexagons', f: number) =>
    kind === 'hexagons' ? hexagonCells(geodesicSphere(f)) : triangleCells(geodesicSphere(f));

  it('shrinks each side by half the width (a hexagon at frequency 3)', () => {
    const cell = cellsOf('hexagons', 3).find((c) => c.boundary.length === 6)!;
    const full = tangentPolygon(cell, 34.6);
    let apothem = Infinity;
    for (let k = 0; k < full.length; k++) {
      const [x0, y0] = full[k];
      const [x1, y1] = full[(k + 1) % full.length];
      apothem = Math.min(apothem, Math.abs(x0 * y1 - y0 * x1) / Math.hypot(x1 - x0, y1 - y0));
    }
    expect(factorOf(cell, 34.6, 2.4)).toBeCloseTo(1 - 2.4 / (2 * apothem), 12);
  });

  it('holds small triangle cells at 0.12 (frequency 8, width 2.4, radius 34.6)', () => {
    const factors = cellsOf('triangles', 8).map((cell) => factorOf(cell, 34.6, 2.4));
    expect(Math.min(...factors)).toBeCloseTo(0.12, 12);
    expect(factors.filter((f) => Math.abs(f - 0.12) < 1e-12).length).toBeGreaterThan(0);
    expect(factors.filter((f) => f > 0.12 + 1e-9).length).toBeGreaterThan(0);
  });

  it.each([
    ['hexagons', 1],
    ['hexagons', 2],
    ['triangles', 1],
  ] as const)('holds large %s cells at frequency %d at 0.96 for width 0.6', (kind, f) => {
    for (const cell of cellsOf(kind, f)) expect(factorOf(cell, 34.6, 0.6)).toBeCloseTo(0.96, 12);
  });

  it('insets pentagons by their own apothem', () => {
    const cells = cellsOf('hexagons', 3);
    const pentagon = cells.find((c) => c.boundary.length === 5)!;
    const hexagon = cells.find((c) => c.boundary.length === 6)!;
    expect(factorOf(pentagon, 34.6, 2.4)).not.toBeCloseTo(factorOf(hexagon, 34.6, 2.4), 3);
  });

  it('returns a counter-clockwise polygon for a clockwise boundary', () => {
    const cell = cellsOf('triangles', 2)[5];
    const clockwise: SurfaceCell = { normal: cell.normal, boundary: [...cell.boundary].reverse() };
    expect(signedArea(tangentPolygon(clockwise, 30))).toBeLessThan(0);
    const inset = insetCell(clockwise, 30, 1);
    expect(signedArea(inset.polygon)).toBeGreaterThan(0);
    expect(inset.polygon).toHaveLength(3);
  });

  it('uses the factor 0.94 for a cell without a usable edge', () => {
    const p: [number, number, number] = [0.6, 0.8, 0];
    const cell: SurfaceCell = { normal: [0, 1, 0], boundary: [p, p, p] };
    const full = tangentPolygon(cell, 10);
    const inset = insetCell(cell, 10, 2);
    expect(inset.polygon[0][0]).toBeCloseTo(full[0][0] * 0.94, 12);
    expect(inset.polygon[0][1]).toBeCloseTo(full[0][1] * 0.94, 12);
    expect(inset.maxRadius).toBeCloseTo(Math.hypot(...full[0]) * 0.94, 12);
  });

  it('reports the largest corner distance as maxRadius', () => {
    const cell = cellsOf('hexagons', 3).find((c) => c.boundary.length === 6)!;
    const inset = insetCell(cell, 34.6, 2.4);
    expect(inset.maxRadius).toBe(Math.max(...inset.polygon.map(([x, y]) => Math.hypot(x, y))));
  });
});

describe('buildReliefCells', () => {
  it.each([
    ['hexagons', 2, 42],
    ['triangles', 3, 180],
  ] as const)('lays every %s prism over its own outline, so none fuse (frequency %d: %d parts)', (pattern, cellFrequency, cells) => {
    const p = params({ mode: 'solid', pattern, cellFrequency, effect: 'grooved', featureWidth: 2.4, featureHeight: 1.4 });
    expect(measure(buildReliefCells(kernel, p, 35, 35), partCount)).toBe(cells);
  });

  it('a grooved ball keeps genus 0', () => {
    const p = params({ mode: 'solid', pattern: 'triangles', cellFrequency: 3, effect: 'grooved' });
    const ball = applySurfacePattern(kernel, buildBody(kernel, 35, p), p, 35, 35);
    expect(measure(ball, (s) => [s.genus(), partCount(s)])).toEqual([0, 1]);
  });

  it('raised cells reach from inside the body up to R', () => {
    const p = params({ mode: 'solid', pattern: 'hexagons', cellFrequency: 2, effect: 'raised', featureHeight: 1.4 });
    const box = measure(buildReliefCells(kernel, p, 34.6, 36), (s) => s.boundingBox());
    expect(box.max[1]).toBeLessThanOrEqual(36 + 1e-6);
    expect(box.max[1]).toBeGreaterThan(35.5);
  });

  it('cells under raised seams deeper than the relief end in flat tops below R', () => {
    // bodyR = R − seamDepth = 36 − 2: the tops stop at bodyR + featureHeight + 0.275 along each normal.
    const p = params({ mode: 'solid', pattern: 'hexagons', cellFrequency: 2, effect: 'raised', featureHeight: 1 });
    const box = measure(buildReliefCells(kernel, p, 34, 36), (s) => s.boundingBox());
    // One cell sits on +Y; its flat top is the highest point along Y.
    expect(box.max[1]).toBeCloseTo(34 + 1 + 0.275, 6);
  });
});

describe('applySurfacePattern', () => {
  const R = 36;

  function patterned(overrides: Partial<DesignParameters>) {
    const p = params({ mode: 'solid', featureWidth: 2.4, featureHeight: 1.4, cellFrequency: 2, density: 1, ...overrides });
    const raised = p.effect === 'raised';
    const bodyR = raised ? R - p.featureHeight : R;
    const plain = measure(buildBody(kernel, bodyR, p), (s) => s.volume());
    const body = buildBody(kernel, bodyR, p);
    const ball = applySurfacePattern(kernel, body, p, bodyR, R);
    expect(isReleased(body)).toBe(true);
    return { plain, ball };
  }

  it.each([
    ['triangles', 'raised'],
    ['hexagons', 'raised'],
    ['dots', 'raised'],
    ['spikes', 'raised'],
    ['triangles', 'grooved'],
    ['hexagons', 'grooved'],
    ['dots', 'grooved'],
    ['spikes', 'grooved'],
  ] as const)('%s %s changes the volume the right way and stays one part', (pattern, effect) => {
    const { plain, ball } = patterned({ pattern, effect });
    const [volume, parts] = measure(ball, (s) => [s.volume(), partCount(s)]);
    if (effect === 'raised') expect(volume).toBeGreaterThan(plain);
    else expect(volume).toBeLessThan(plain);
    expect(parts).toBe(1);
  });

  it('any effect word but raised cuts in', () => {
    const { plain, ball } = patterned({ pattern: 'dots', effect: 'embossed' as DesignParameters['effect'] });
    expect(measure(ball, (s) => s.volume())).toBeLessThan(plain);
  });

  it('returns the very solid for pattern none', () => {
    const body = buildBody(kernel, R, params({ mode: 'shell' }));
    const result = applySurfacePattern(kernel, body, params({ pattern: 'none' }), R, R);
    expect(result).toBe(body);
    body.delete();
  });

  it('grooves deeper than the wall cut through a hollow shell', () => {
    const { ball } = patterned({ mode: 'shell', wallThickness: 1, pattern: 'spikes', effect: 'grooved', featureHeight: 2 });
    expect(measure(ball, (s) => s.genus())).toBe(41);
  });
});

describe('buildDotsOrSpikes', () => {
  const R = 36;

  it('a raised dot that reaches the body touches R', () => {
    const p = params({ mode: 'solid', pattern: 'dots', effect: 'raised', density: 1, featureWidth: 2.4, featureHeight: 1.4 });
    const box = measure(buildDotsOrSpikes(kernel, p, R - 1.4, R), (s) => s.boundingBox());
    expect(Math.max(...box.max)).toBeCloseTo(R, 1);
    expect(Math.max(...box.max)).toBeLessThanOrEqual(R + 1e-6);
  });

  it.each([
    // featureWidth, featureHeight
    [1, 1.4],
    [0.8, 2],
    [1.4, 1.4],
    // Wider than the gap, but not by as much as the draft facets dip.
    [1.5, 1.4],
  ])(
    'seats raised dots of width %d that could not reach a body %d below R, so none is lost',
    (featureWidth, featureHeight) => {
      const p = params({ mode: 'solid', pattern: 'dots', effect: 'raised', density: 1, featureWidth, featureHeight });
      const bodyR = R - featureHeight;
      const plain = measure(buildBody(kernel, bodyR, p), (s) => s.volume());
      const ball = applySurfacePattern(kernel, buildBody(kernel, bodyR, p), p, bodyR, R);
      const [parts, gained, top] = measure(ball, (s) => [partCount(s), s.volume() - plain, s.boundingBox().max[1]]);
      // No dot floats apart, and each stands out of the body with most of its volume.
      expect(parts).toBe(1);
      const s = featureWidth / 2;
      const dot = (4 / 3) * Math.PI * s ** 3;
      const cap = (h: number) => (Math.PI * h * h * (3 * s - h)) / 3;
      expect(gained).toBeLessThan(42 * dot);
      expect(gained).toBeGreaterThan(42 * 0.95 * (dot - cap(0.7)));
      // A dot sits on +Y: seated past the draft body's facets, deeper than 0.25 mm.
      expect(top).toBeLessThan(bodyR - 0.25 + featureWidth);
      expect(top).toBeGreaterThan(bodyR);
    },
  );

  it.each([
    // pattern, density, featureWidth: before the seats met the facets, 8, 24 and 144 pieces came loose
    ['spikes', 2, 2.4],
    ['dots', 3, 1],
    ['dots', 3, 1.5],
  ] as const)('raised %s at density %d (width %d) all hold on the coarse draft body', (pattern, density, featureWidth) => {
    const p = params({ mode: 'solid', pattern, effect: 'raised', density, featureWidth, featureHeight: 1.4 });
    const ball = applySurfacePattern(kernel, buildBody(kernel, R - 1.4, p), p, R - 1.4, R);
    expect(measure(ball, partCount)).toBe(1);
  });

  it.each([
    ['spikes', 2.4, 'standard'],
    ['dots', 1, 'standard'],
    ['spikes', 2.4, 'draft'],
    ['dots', 1, 'draft'],
  ] as const)('raised %s of width %d at %s quality are seated 0.25 mm deep, or past the deepest facet', (pattern, featureWidth, quality) => {
    const p = params({ mode: 'solid', pattern, effect: 'raised', density: 1, featureWidth, featureHeight: 1.4, quality });
    const bodyR = R - 1.4;
    const facet = measure(buildBody(kernel, bodyR, p), inscribedRadius);
    // Only the piece on +Y stands above y = 33.
    const pieces = buildDotsOrSpikes(kernel, p, bodyR, R);
    const top = pieces.trimByPlane([0, 1, 0], 33);
    pieces.delete();
    const bottom = measure(top, (s) => s.boundingBox().min[1]);
    expect(bottom).toBeLessThan(facet);
    // The 72-segment body dips less than 0.25 mm: the seat stays where it was.
    if (quality === 'standard') expect(bottom).toBeCloseTo(bodyR - 0.25, 6);
    else expect(bottom).toBeLessThan(bodyR - 0.25);
  });

  it('raised spikes rise from inside the body to R', () => {
    const p = params({ mode: 'solid', pattern: 'spikes', effect: 'raised', density: 1, featureWidth: 2.4, featureHeight: 1.4 });
    const ball = applySurfacePattern(kernel, buildBody(kernel, R - 1.4, p), p, R - 1.4, R);
    expect(measure(ball, (s) => [partCount(s), Math.max(...s.boundingBox().max)])).toEqual([1, expect.closeTo(R, 1)]);
  });

  it('grooved dots deeper than they are wide leave inner voids, not dimples', () => {
    const p = params({ mode: 'solid', pattern: 'dots', effect: 'grooved', density: 1, featureWidth: 1, featureHeight: 1.4 });
    const ball = applySurfacePattern(kernel, buildBody(kernel, R, p), p, R, R);
    const volumes = measure(ball, (s) => {
      const parts = s.decompose();
      const list = parts.map((part) => part.volume());
      for (const part of parts) part.delete();
      return list;
    });
    expect(volumes.filter((v) => v < 0)).toHaveLength(42);
  });

  it.each([
    [1, 42],
    [3, 162],
  ])('makes one piece per centre at density %d', (density, count) => {
    const p = params({ mode: 'solid', pattern: 'spikes', effect: 'grooved', density });
    expect(measure(buildDotsOrSpikes(kernel, p, R, R), partCount)).toBe(count);
  });
});

describe('buildNetworkShell', () => {
  it.each([
    // pattern, seam pattern, open spaces
    ['triangles', 'none', 20],
    ['hexagons', 'none', 12],
    ['hexagons', 'football', 32],
  ] as const)('%s ribs with seams %s leave %d open spaces in one part', (pattern, seamPattern, spaces) => {
    const p = params({ mode: 'perforated', pattern, seamPattern, cellFrequency: 1, wallThickness: 1.8, featureWidth: 2.4 });
    const shell = buildNetworkShell(kernel, p, 36);
    expect(measure(shell, (s) => [s.genus(), partCount(s)])).toEqual([spaces - 1, 1]);
  });

  it('ribs span the wall, from bodyR − wallThickness to bodyR', () => {
    const p = params({ mode: 'perforated', pattern: 'hexagons', cellFrequency: 2, wallThickness: 2 });
    const box = measure(buildNetworkShell(kernel, p, 30), (s) => s.boundingBox());
    expect(Math.max(...box.max)).toBeLessThanOrEqual(30 + 1e-6);
    expect(Math.max(...box.max)).toBeGreaterThan(29.5);
  });
});
