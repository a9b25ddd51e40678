import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { buildBody, featureCentres, perforateShell, perforationHoles } from './bodies';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { buildPiercedShell, holesKeepShellJoined, holesTooLargeMessage } from './perforated-shell';
import { holeSegments, sphereSegments } from './quality';
import { placeAlong } from './solids';
import { geodesicSphere } from './sphere-networks';
import { draftParameters as params, measure, partCount } from './testing/solid-checks';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

/** What of the shell lies within the radius of the axis, between the radii along it. */
function materialAlong(shell: Manifold, axis: readonly number[], radius: number, from: number, to: number): number {
  const probe = kernel.Manifold.cylinder(to - from, radius, radius, 24).translate([0, 0, -(to - from) / 2]);
  const middle = (from + to) / 2;
  const placed = probe.transform(placeAlong(axis, [axis[0] * middle, axis[1] * middle, axis[2] * middle]));
  probe.delete();
  const inside = shell.intersect(placed);
  placed.delete();
  return measure(inside, (s) => s.volume());
}

describe('perforateShell: holes written into the shell', () => {
  it.each([
    // pattern, density, hole width, wall, body radius, quality
    ['dots', 1, 2.4, 1.8, 20, 'draft'],
    ['dots', 3, 2.1, 1.4, 21.5, 'draft'],
    ['dots', 2, 4, 0.8, 36, 'draft'],
    ['dots', 2, 0.8, 3, 60, 'standard'],
    ['spikes', 2, 2.4, 1.8, 36, 'draft'],
    ['spikes', 2, 6, 0.8, 36, 'draft'],
  ] as const)('%s at density %d, %d mm holes in a %d mm wall, radius %d, %s', (pattern, density, featureWidth, wallThickness, bodyR, quality) => {
    const p = params({ mode: 'perforated', pattern, density, featureWidth, wallThickness, quality });
    const holes = featureCentres(p);
    const direct = buildPiercedShell(kernel, perforationHoles(p, bodyR), bodyR - wallThickness, bodyR, sphereSegments(quality));
    expect(direct).not.toBeNull();
    const written = direct!;
    expect(measure(perforateShell(kernel, buildBody(kernel, bodyR, p), p, bodyR), (s) => s.volume())).toBe(written.volume());
    const subtracted = perforateShell(kernel, buildBody(kernel, bodyR, p), p, bodyR, 'subtract');
    try {
      expect([written.genus(), partCount(written)]).toEqual([holes.length - 1, 1]);
      // The same solid as the subtraction, facet by facet.
      expect(written.volume() / subtracted.volume()).toBeCloseTo(1, 4);
      expect(written.boundingBox().max[0]).toBeLessThanOrEqual(bodyR + 1e-4);
      // Every hole is open through the wall, and the wall stands just beside it.
      const r = featureWidth / 2;
      const narrowest = pattern === 'spikes' ? Math.max(0.15, 0.12 * featureWidth) : r;
      for (const axis of [holes[0], holes[holes.length >> 1], holes[holes.length - 1]]) {
        expect(materialAlong(written, axis, 0.8 * narrowest, bodyR - wallThickness - 0.5, bodyR + 0.5)).toBe(0);
        expect(materialAlong(written, axis, r + 0.4, bodyR - wallThickness - 0.5, bodyR + 0.5)).toBeGreaterThan(0);
      }
    } finally {
      written.delete();
      subtracted.delete();
    }
  });

  it('subtracts cutters that may touch', () => {
    const p = params({ mode: 'perforated', pattern: 'dots', density: 1, featureWidth: 10, wallThickness: 1.8 });
    const volumes = (['direct', 'subtract'] as const).map((construction) =>
      measure(perforateShell(kernel, buildBody(kernel, 20, p), p, 20, construction), (s) => s.volume()),
    );
    expect(volumes[0]).toBe(volumes[1]);
  });

  it.each([
    // density, hole width, wall, body radius, quality: cutters that stay apart in the wall and are written, or meet in it
    [2, 2.1, 8, 21.5, 'draft'],
    [3, 2.1, 4, 21.5, 'draft'],
    [2, 6, 5, 36, 'standard'],
  ] as const)('a thick wall, density %d, %d mm holes in a %d mm wall, radius %d, %s: the solid of the subtraction', (density, featureWidth, wallThickness, bodyR, quality) => {
    const p = params({ mode: 'perforated', pattern: 'dots', density, featureWidth, wallThickness, quality });
    const shape = (s: Manifold) => [s.numTri(), s.genus(), partCount(s), s.volume()];
    const [direct, subtracted] = (['direct', 'subtract'] as const).map((construction) =>
      measure(perforateShell(kernel, buildBody(kernel, bodyR, p), p, bodyR, construction), shape),
    );
    expect(direct.slice(0, 3)).toEqual([subtracted[0], featureCentres(p).length - 1, 1]);
    expect(Math.abs(direct[3] / subtracted[3] - 1)).toBeLessThan(1e-7);
  });

  it.each([
    // what is wrong, inner radius, outer radius, cutter ends
    ['cutters that stop inside the wall', 18, 20, [18.5, 21]],
    ['cutters that start outside', 18, 20, [20.5, 22]],
    ['no wall', 20, 20, [18, 22]],
  ] as const)('is not written for %s', (_, innerR, outerR, [from, to]) => {
    const holes = { directions: featureCentres({ mode: 'perforated', density: 1 }), from, to, innerRadius: 1, outerRadius: 1, segments: holeSegments('draft') };
    expect(buildPiercedShell(kernel, holes, innerR, outerR, sphereSegments('draft'))).toBeNull();
  });
});

describe('holesKeepShellJoined: holes that leave some of the outside joined', () => {
  const layout = (density: number) => geodesicSphere(2 ** density);
  it.each([
    // density, hole width, wall, body radius, joined
    ['the golf template', 3, 2.1, 1.4, 21.5, true],
    ['golf holes 2.6 mm wide, close to touching', 3, 2.6, 1.2, 21.5, true],
    ['golf holes 2.9 mm wide: triangles round the pentagons cut off as islands', 3, 2.9, 1.2, 21.5, false],
    ['golf holes 3 mm wide in an 8 mm wall: the same islands', 3, 3, 8, 21.35, false],
    ['642 holes 3 mm wide on a 30 mm ball: islands under every triangle', 3, 3, 1.2, 15, false],
    ['holes 100 mm wide on a 43 mm ball: nothing left', 3, 100, 1.4, 21.5, false],
    ['42 holes 16 mm wide on a 73 mm ball', 1, 16, 1.2, 35.6, true],
    ['42 holes 24 mm wide on a 73 mm ball', 1, 24, 1.2, 35.6, false],
  ] as const)('%s', (_, density, featureWidth, wallThickness, bodyR, joined) => {
    const p = params({ mode: 'perforated', pattern: 'dots', density, featureWidth, wallThickness });
    expect(holesKeepShellJoined(layout(density), perforationHoles(p, bodyR), bodyR)).toBe(joined);
  });

  it('refuses such holes before cutting the shell, naming the controls', () => {
    const p = params({ mode: 'perforated', pattern: 'dots', density: 3, featureWidth: 3, wallThickness: 1.2 });
    expect(() => perforateShell(kernel, buildBody(kernel, 15, p), p, 15)).toThrow(holesTooLargeMessage('Hole diameter', 'Hole count'));
  });
});
