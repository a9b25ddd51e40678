import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import { applySurfacePattern, buildBody } from './bodies';
import { noGeometryMessage, separatedPiecesMessage } from './finish';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { MaterialRegistry, materialsFromRuns } from './materials';
import { addKeychainLoop, ringProfile, shapeToDiameter } from './shaping';
import { chain, sphereAt, subtractSolid, unionAll } from './solids';
import type { Vec3 } from './vectors';
import { isReleased, draftParameters as params } from './testing/solid-checks';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function extents(solid: Manifold): Vec3 {
  const { min, max } = solid.boundingBox();
  return [max[0] - min[0], max[1] - min[1], max[2] - min[2]];
}

function centreOf(solid: Manifold): Vec3 {
  const { min, max } = solid.boundingBox();
  return [0, 1, 2].map((k) => (min[k] + max[k]) / 2) as Vec3;
}

function expectClose(actual: readonly number[], expected: readonly number[], digits = 6) {
  actual.forEach((value, k) => expect(value).toBeCloseTo(expected[k], digits));
}

/** A ball of radius `radius` with a box standing `bump` mm out of its front. */
function ballWithFrontBump(radius: number, bump: number): Manifold {
  const ball = kernel.Manifold.sphere(radius, 40);
  const cube = kernel.Manifold.cube([6, 6, bump + 2], false);
  const box = cube.translate([-3, -3, radius - 2]);
  cube.delete();
  return unionAll(kernel, [ball, box]);
}

describe('shapeToDiameter', () => {
  it('keeps a plain ball as it is, its pole on top', () => {
    const ball = kernel.Manifold.sphere(36, 40);
    const before = ball.volume();
    const shaped = shapeToDiameter(ball, params({ diameter: 72 }));
    expect(shaped.solid.volume()).toBeCloseTo(before, 6);
    expectClose(shaped.center, [0, 0, 0]);
    expectClose(shaped.keychainPole, [0, 36, 0]);
    shaped.solid.delete();
  });

  it('scales a ball with a standing-out marking down to the diameter and recentres it', () => {
    const source = ballWithFrontBump(36, 4);
    const shaped = shapeToDiameter(source, params({ diameter: 72 }));
    const s = 72 / 76;
    expect(isReleased(source)).toBe(true);
    expect(Math.max(...extents(shaped.solid))).toBeCloseTo(72, 6);
    expectClose(centreOf(shaped.solid), [0, 0, 0]);
    // The box centre lay at z = 2 before shaping; the origin moved the other way.
    expectClose(shaped.center, [0, 0, -2 * s]);
    expectClose(shaped.keychainPole, [0, 36 * s, -2 * s]);
    shaped.solid.delete();
  });

  it.each([
    [72, 1.52],
    [60, 1.2],
  ])('stretches a rugby ball of %d mm at ratio %d to the diameter along X', (diameter, ratio) => {
    const R = diameter / 2;
    const shaped = shapeToDiameter(kernel.Manifold.sphere(R, 40), params({ shape: 'rugby', diameter, rugbyAspectRatio: ratio }));
    const [x, y, z] = extents(shaped.solid);
    expect(x).toBeCloseTo(diameter, 6);
    expect(y).toBeCloseTo(diameter / ratio, 6);
    expect(z).toBeCloseTo(diameter / ratio, 6);
    expectClose(shaped.keychainPole, [diameter / 2, 0, 0]);
    shaped.solid.delete();
  });

  it.each(['sphere', 'rugby'] as const)('fails with the no-geometry sentence for an empty %s and releases it', (shape) => {
    const empty = kernel.Manifold.union([]);
    expect(() => shapeToDiameter(empty, params({ shape, rugbyAspectRatio: 1.52 }))).toThrow(noGeometryMessage);
    expect(isReleased(empty)).toBe(true);
  });

  it('scales a ball built smaller than its diameter up to it', () => {
    const shaped = shapeToDiameter(kernel.Manifold.sphere(10, 40), params({ diameter: 72 }));
    // Sized by its farthest vertex, read in 32 bits.
    expect(Math.max(...extents(shaped.solid))).toBeCloseTo(72, 4);
    expectClose(centreOf(shaped.solid), [0, 0, 0]);
    shaped.solid.delete();
  });
});

describe('shapeToDiameter: the outer surface', () => {
  /** A ball of radius 36 with its six axis points cut off flat, 2 deep, by cubes 40 wide. */
  function ballWithAxisPits(): Manifold {
    const pits = [0, 1, 2].flatMap((k) =>
      [-1, 1].map((side) => {
        const at: Vec3 = [0, 0, 0];
        at[k] = side * (34 + 20);
        return chain(kernel.Manifold.cube([40, 40, 40], true), (c) => c.translate(at));
      }),
    );
    return subtractSolid(kernel.Manifold.sphere(36, 40), unionAll(kernel, pits));
  }

  it('keeps a ball whose pits cover every axis point at its size: the box is not set by their floors', () => {
    const source = ballWithAxisPits();
    const volume = source.volume();
    const shaped = shapeToDiameter(source, params({ diameter: 72 }));
    expect(shaped.solid.volume()).toBeCloseTo(volume, 6);
    extents(shaped.solid).forEach((extent) => expect(extent).toBeCloseTo(68, 6));
    expectClose(shaped.center, [0, 0, 0]);
    shaped.solid.delete();
  });

  it('stretches such a rugby ball by its outer surface: its length is the diameter', () => {
    const shaped = shapeToDiameter(ballWithAxisPits(), params({ shape: 'rugby', rugbyAspectRatio: 1.5, diameter: 72 }));
    const [x, y] = extents(shaped.solid);
    // The flats 2 deep at the ends, stretched by 1.5 and scaled by 72/108.
    expect(x).toBeCloseTo(72 - 2 * 2 * 1.5 * (72 / 108), 4);
    expect(y).toBeCloseTo((68 * 72) / 108, 4);
    expectClose(shaped.keychainPole, [36, 0, 0], 4);
    shaped.solid.delete();
  });

  it.each([
    ['refuses a core left when loose pieces held the outer surface', 17, true],
    ['scales a core up when nothing that was dropped reached the surface', 13.2, false],
  ])('%s', (_, droppedReach, refused) => {
    const core = kernel.Manifold.sphere(13.2, 40);
    if (refused) {
      expect(() => shapeToDiameter(core, params({ diameter: 34 }), droppedReach)).toThrow(new Error(separatedPiecesMessage));
      expect(isReleased(core)).toBe(true);
      return;
    }
    const shaped = shapeToDiameter(core, params({ diameter: 34 }), droppedReach);
    expect(Math.max(...extents(shaped.solid))).toBeCloseTo(34, 4);
    shaped.solid.delete();
  });
});

describe('ringProfile', () => {
  function signedArea(points: readonly (readonly number[])[]): number {
    let sum = 0;
    for (let k = 0; k < points.length; k++) {
      const [x0, y0] = points[k];
      const [x1, y1] = points[(k + 1) % points.length];
      sum += x0 * y1 - x1 * y0;
    }
    return sum / 2;
  }

  it.each([
    // roundness, corner steps, expected points
    [0, 4, 4],
    [1, 4, 4],
    [2, 4, 20],
    [85, 7, 32],
    [100, 10, 44],
    [250, 4, 20],
  ])('roundness %d with %d steps gives %d counter-clockwise points', (roundness, steps, count) => {
    const profile = ringProfile(3.75, 2.5, roundness, steps);
    expect(profile).toHaveLength(count);
    expect(signedArea(profile)).toBeGreaterThan(0);
    for (const [x, y] of profile) {
      expect(Math.abs(x - 3.75)).toBeLessThanOrEqual(1.25 + 1e-12);
      expect(Math.abs(y)).toBeLessThanOrEqual(1.25 + 1e-12);
    }
  });

  it('is the square of the side at no roundness', () => {
    expect(ringProfile(3.75, 2.5, 0, 4)).toEqual([
      [2.5, -1.25],
      [5, -1.25],
      [5, 1.25],
      [2.5, 1.25],
    ]);
  });

  it('is a circle of the side at full roundness', () => {
    for (const [x, y] of ringProfile(3.75, 2.5, 100, 7)) expect(Math.hypot(x - 3.75, y)).toBeCloseTo(1.25, 12);
  });

  it('starts each corner arc where the table puts it (defaults: corner radius 1.0625)', () => {
    const profile = ringProfile(3.75, 2.5, 85, 7);
    const a = 1.0625;
    expectClose(profile[0], [3.75 + 1.25, 1.25 - a], 12);
    expectClose(profile[8], [3.75 - 1.25 + a, 1.25], 12);
    expectClose(profile[16], [3.75 - 1.25, -1.25 + a], 12);
    expectClose(profile[24], [3.75 + 1.25 - a, -1.25], 12);
  });
});

describe('addKeychainLoop', () => {
  const loopOn = { keychainEnabled: true };

  function withLoop(overrides: Partial<DesignParameters>, radius = 36) {
    const registry = new MaterialRegistry();
    const ball = kernel.Manifold.sphere(radius, 40);
    const solid = addKeychainLoop(kernel, ball, params({ ...loopOn, ...overrides }), registry, [0, 0, 0], [0, radius, 0]);
    return { ball, solid, registry };
  }

  it.each([
    ['false', false],
    ['the text "true"', 'true'],
    ['the number 1', 1],
  ])('leaves the solid untouched when enabled is %s', (_, enabled) => {
    const ball = kernel.Manifold.sphere(36, 40);
    const registry = new MaterialRegistry();
    const result = addKeychainLoop(
      kernel,
      ball,
      params({ keychainEnabled: enabled as boolean }),
      registry,
      [0, 0, 0],
      [0, 36, 0],
    );
    expect(result).toBe(ball);
    expect(registry.body.size).toBe(0);
    ball.delete();
  });

  it('leaves out a ring over a hole that reaches through the shell, and says so', () => {
    // A shell of radius 20 with its top taken off by a cylinder of radius 12 along Y.
    const shell = subtractSolid(kernel.Manifold.sphere(20, 40), kernel.Manifold.sphere(18, 40));
    const opening = chain(kernel.Manifold.cylinder(10, 12, 12, 40, false), (c) => c.rotate([-90, 0, 0]), (c) => c.translate([0, 15, 0]));
    const ball = subtractSolid(shell, opening);
    let lost = 0;
    const registry = new MaterialRegistry();
    const result = addKeychainLoop(kernel, ball, params(loopOn), registry, [0, 0, 0], [0, 20, 0], () => lost++);
    expect(result).toBe(ball);
    expect(lost).toBe(1);
    expect(registry.body.size).toBe(0);
    ball.delete();
  });

  it('joins the ring to the ball as one part with one hole, tagged as body', () => {
    const { ball, solid, registry } = withLoop({});
    expect(isReleased(ball)).toBe(true);
    const parts = solid.decompose();
    expect(parts).toHaveLength(1);
    for (const part of parts) part.delete();
    expect(solid.genus()).toBe(1);
    expect(registry.body.size).toBe(1);
    const materials = materialsFromRuns(solid.getMesh(), registry);
    expect(materials.every((m) => m === 0)).toBe(true);
    solid.delete();
  });

  it.each([
    // offset, ring centre beyond the pole (defaults: ro 5, t 2.5)
    [0, 3.95],
    [0.5, 4.45],
    [5, 4.75],
    [-10, -0.05],
  ])('puts the ring top at ro beyond its centre for offset %d', (offset, centre) => {
    const { solid } = withLoop({ keychainSurfaceOffset: offset });
    expect(solid.boundingBox().max[1]).toBeCloseTo(36 + centre + 5, 2);
    solid.delete();
  });

  it.each([
    // outer diameter, hole diameter, outer radius, ring width
    [4, 5, 3, 0.8],
    [10, 9.5, 5, 0.8],
    [10, 1, 5, 3.75],
    [16, 6, 8, 5],
  ])('sizes the ring from outer %d and hole %d', (outer, hole, ro, t) => {
    const { solid } = withLoop({ keychainOuterDiameter: outer, keychainHoleDiameter: hole, keychainRoundness: 0 });
    const box = solid.boundingBox();
    expect(box.max[1]).toBeCloseTo(36 + (ro - 0.42 * t) + ro, 2);
    // Square profile at rotation 0: the ring is t thick along Z, 2·ro wide along X.
    expect(solid.volume()).toBeGreaterThan(0);
    solid.delete();
    const bare = withLoop({ keychainOuterDiameter: outer, keychainHoleDiameter: hole, keychainRoundness: 0 }, 0.3);
    const [x, , z] = extents(bare.solid);
    expect(x).toBeCloseTo(2 * ro, 2);
    expect(z).toBeCloseTo(t, 2);
    bare.solid.delete();
  });

  it.each([
    [0, 'z'],
    [90, 'x'],
    [-90, 'x'],
    [180, 'z'],
  ])('at rotation %d the hole faces along %s', (rotation, axis) => {
    const { solid } = withLoop({ keychainRotation: rotation, keychainRoundness: 0 }, 0.3);
    const [x, , z] = extents(solid);
    expect(axis === 'z' ? z : x).toBeCloseTo(2.5, 2);
    expect(axis === 'z' ? x : z).toBeCloseTo(10, 2);
    solid.delete();
  });

  it('attaches to the +X end of a shaped rugby ball, the same size as on a sphere', () => {
    const p = params({ ...loopOn, shape: 'rugby', diameter: 72, rugbyAspectRatio: 1.52, keychainRoundness: 0 });
    const shaped = shapeToDiameter(kernel.Manifold.sphere(36, 40), p);
    const solid = addKeychainLoop(kernel, shaped.solid, p, new MaterialRegistry(), shaped.center, shaped.keychainPole);
    const box = solid.boundingBox();
    expect(box.max[0]).toBeCloseTo(36 + 3.95 + 5, 2);
    expect(box.max[1]).toBeCloseTo(72 / 1.52 / 2, 2);
    const parts = solid.decompose();
    expect(parts).toHaveLength(1);
    for (const part of parts) part.delete();
    solid.delete();
  });

  it.each([30, 200])('adds the same ring in millimetres to a %d mm ball', (diameter) => {
    const p = params({ ...loopOn, diameter });
    const shaped = shapeToDiameter(kernel.Manifold.sphere(diameter / 2, 40), p);
    const solid = addKeychainLoop(kernel, shaped.solid, p, new MaterialRegistry(), shaped.center, shaped.keychainPole);
    expect(solid.boundingBox().max[1]).toBeCloseTo(diameter / 2 + 3.95 + 5, 2);
    solid.delete();
  });

  /** Number of connected parts, not counting inner voids; the solid is kept. */
  function partCount(solid: Manifold): number {
    const parts = solid.decompose();
    const solids = parts.filter((part) => part.volume() > 0).length;
    for (const part of parts) part.delete();
    return solids;
  }

  const body = (radius: number) => () => kernel.Manifold.sphere(radius, 40);
  // A grooved dot under the pole: 1.4 mm deep, narrower than the ring.
  const dimpled = () => subtractSolid(kernel.Manifold.sphere(36, 40), sphereAt(kernel, [0, 36 + 1.2 - 1.4, 0], 1.2, 24));
  // Defaults: ro 5, t 2.5; as placed, the ring reaches 1.05 mm below the pole and 8.95 above it.
  const asPlaced = 36 + 3.95 + 5;
  // Lowered, the ring sinks 0.1·t = 0.25 mm into the body and stands 2·ro above that.
  const lowered = 34.6 - 0.25 + 10;

  it.each([
    // case, ball, pole, axis along which it points, ring top along that axis
    ['a body 1.4 mm below the pole', body(34.6), [0, 36, 0], 1, lowered],
    ['a rugby end 1.4 mm inside the pole', body(34.6), [36, 0, 0], 0, lowered],
    ['a body 0.5 mm below the pole', body(35.5), [0, 36, 0], 1, asPlaced],
    ['a dimple under the pole whose sides it meets', dimpled, [0, 36, 0], 1, asPlaced],
  ] as const)('reaches the ball over %s, as one part', (_, ball, pole, axis, top) => {
    const solid = addKeychainLoop(kernel, ball(), params(loopOn), new MaterialRegistry(), [0, 0, 0], pole);
    expect(partCount(solid)).toBe(1);
    expect(solid.boundingBox().max[axis]).toBeCloseTo(top, 2);
    solid.delete();
  });

  it('stays on a shaped ball with raised cells and none under the pole', () => {
    const p = params({
      ...loopOn,
      mode: 'solid',
      pattern: 'triangles',
      cellFrequency: 2,
      effect: 'raised',
      featureHeight: 1.4,
    });
    const ball = applySurfacePattern(kernel, buildBody(kernel, 34.6, p), p, 34.6, 36);
    const shaped = shapeToDiameter(ball, p);
    const solid = addKeychainLoop(kernel, shaped.solid, p, new MaterialRegistry(), shaped.center, shaped.keychainPole);
    expect(partCount(solid)).toBe(1);
    solid.delete();
  });
});
