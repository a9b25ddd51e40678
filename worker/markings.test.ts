import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { createCustomBand, createMarking, type Marking } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { preferredViewDirection } from '../web/viewport/view-direction';
import { sphereFacetDip } from './facets';
import { loadMeshKernel, type MeshKernel } from './kernel';
import type { Contour } from './marking-outlines';
import { MaterialRegistry, materialsFromRuns } from './materials';
import {
  applyBandMarking,
  applyMarkingsWithSeams,
  applyMarkingsWithoutSeams,
  applySurfaceMarking,
  bandMarkingLayout,
  bandPathStep,
  chooseBandPath,
  maxLoopShare,
  maxWrapAngle,
  pickBandPath,
  pointOnBand,
  surfaceFrame,
  surfaceMarkingLayout,
  wrapOntoSphere,
  type BandPath,
  type PointPath,
  type RadialSpan,
} from './markings';
import { subtractSolid } from './solids';
import { dotProduct, normalizeVector, slerpUnit, type Vec3 } from './vectors';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function design(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, mode: 'solid', pattern: 'none', seamPattern: 'none', quality: 'draft', ...overrides };
}

function marking(overrides: Partial<Marking> = {}): Marking {
  return { ...createMarking('text'), text: 'AB', size: 12, ...overrides };
}

function expectVector(actual: readonly number[], expected: readonly number[], digits = 9) {
  expected.forEach((value, k) => expect(actual[k]).toBeCloseTo(value, digits));
}

interface MeshPoint {
  point: Vec3;
  material: number;
}

/** Every triangle corner of the solid with its triangle's material; the solid is released. */
function corners(solid: Manifold, registry = new MaterialRegistry()): MeshPoint[] {
  const mesh = solid.getMesh();
  const materials = materialsFromRuns(mesh, registry);
  solid.delete();
  const points: MeshPoint[] = [];
  for (let t = 0; t < materials.length; t++) {
    for (let c = 0; c < 3; c++) {
      const v = mesh.triVerts[3 * t + c] * mesh.numProp;
      points.push({ point: [mesh.vertProperties[v], mesh.vertProperties[v + 1], mesh.vertProperties[v + 2]], material: materials[t] });
    }
  }
  return points;
}

function radius(p: readonly number[]): number {
  return Math.hypot(p[0], p[1], p[2]);
}

function radialRange(points: readonly MeshPoint[], material?: number): [number, number] {
  const radii = points.filter((p) => material === undefined || p.material === material).map((p) => radius(p.point));
  return [Math.min(...radii), Math.max(...radii)];
}

function spanOf(span: RadialSpan): [number, number] {
  return [span.centre - span.height / 2, span.centre + span.height / 2];
}

const rectangle = (x0: number, y0: number, x1: number, y1: number): Contour => [
  [x0, y0],
  [x1, y0],
  [x1, y1],
  [x0, y1],
];

describe('surfaceFrame', () => {
  it.each([
    ['the front', { position: 50, latitude: 0, rotation: 0 }, [0, 0, 1], [1, 0, 0], [0, 1, 0]],
    ['+X at 75', { position: 75, latitude: 0, rotation: 0 }, [1, 0, 0], [0, 0, -1], [0, 1, 0]],
    ['the back at 0', { position: 0, latitude: 0, rotation: 0 }, [0, 0, -1], [-1, 0, 0], [0, 1, 0]],
    ['the back at 100', { position: 100, latitude: 0, rotation: 0 }, [0, 0, -1], [-1, 0, 0], [0, 1, 0]],
    ['the front turned 90°: the text runs upward', { position: 50, latitude: 0, rotation: 90 }, [0, 0, 1], [0, 1, 0], [-1, 0, 0]],
    ['the top pole', { position: 50, latitude: 90, rotation: 0 }, [0, 1, 0], [1, 0, 0], [0, 0, -1]],
  ])('faces %s', (_, placement, normal, tangent, across) => {
    const frame = surfaceFrame(placement);
    expectVector(frame.normal, normal);
    expectVector(frame.tangent, tangent);
    expectVector(frame.across, across);
  });

  it('reads absent latitude and rotation as 0', () => {
    const frame = surfaceFrame({ position: 50 } as Marking);
    expectVector(frame.normal, [0, 0, 1]);
    expectVector(frame.tangent, [1, 0, 0]);
  });
});

describe('surfaceMarkingLayout', () => {
  const plain = design();

  it('frames a 30 × 8 outline with padding 3: 36 × 14, corner 3, bevel 1.44, top 33.12 × 11.12', () => {
    const layout = surfaceMarkingLayout(marking({ framePadding: 3 }), 30, 8, plain, 36, false);
    expect(layout.frameWidth).toBeCloseTo(36, 9);
    expect(layout.frameHeight).toBeCloseTo(14, 9);
    expect(layout.cornerRadius).toBeCloseTo(3, 9);
    expect(layout.bevel).toBeCloseTo(1.44, 9);
    expect(layout.topScale[0] * 36).toBeCloseTo(33.12, 9);
    expect(layout.topScale[1] * 14).toBeCloseTo(11.12, 9);
  });

  it('counts a padding below 1 as 1', () => {
    expect(surfaceMarkingLayout(marking({ framePadding: 0.5 }), 30, 8, plain, 36, false).frameWidth).toBeCloseTo(32, 9);
  });

  // Spans as radii less rs: plate, glyphs (raised) or cut, floor.
  it.each([
    [
      'an engraving 0.8 deep under a plate 0.9 high on a plain ball',
      { operation: 'engraved', height: 0.8, frameHeight: 0.9 },
      plain,
      false,
      { plate: [-0.4, 0.9], glyphs: [0.1, 1.18], floor: [0.04, 0.24] },
    ],
    [
      'a shallow engraving: the floor keeps its top e above the cut',
      { operation: 'engraved', height: 0.1, frameHeight: 0.9 },
      plain,
      false,
      // p = 0.25, e = 0.075: the floor's top at 0.9 − 0.25 + 0.075; it is 0.2 thick.
      { plate: [-0.4, 0.9], glyphs: [0.65, 1.18], floor: [0.525, 0.725] },
    ],
    [
      'raised glyphs on a flat frame (frameHeight 0)',
      { operation: 'raised', height: 1, frameHeight: 0 },
      plain,
      false,
      { plate: [-1.45, 0], glyphs: [-0.28, 1], floor: null },
    ],
    [
      'the default frame height, max(0.9, 0.72 · height)',
      { operation: 'raised', height: 2, frameHeight: undefined },
      plain,
      false,
      { plate: [-1.01, 1.44], glyphs: [1.16, 3.44], floor: null },
    ],
    [
      'a frame height above 4, held to 4',
      { operation: 'raised', height: 1, frameHeight: 6 },
      plain,
      false,
      { plate: [-0.4, 4], glyphs: [3.72, 5], floor: null },
    ],
    [
      'a deep plate on a perforated ball with inset seams, 1.88 below',
      { operation: 'raised', height: 0.8, frameHeight: 0.9 },
      design({ mode: 'perforated', pattern: 'dots', wallThickness: 1.8, seamPattern: 'tennis', seamOperation: 'grooved' }),
      true,
      { plate: [-1.88, 0.9], glyphs: [0.62, 1.7], floor: null },
    ],
    [
      'a plate 0.4 under the body that raised seams leave below rs',
      { operation: 'raised', height: 0.8, frameHeight: 0.9 },
      design({ seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.9 }),
      false,
      { plate: [-1.3, 0.9], glyphs: [0.62, 1.7], floor: null },
    ],
    [
      'a plate 0.4 under a plain body with grooved seams',
      { operation: 'raised', height: 0.8, frameHeight: 0.9 },
      design({ seamPattern: 'tennis', seamOperation: 'grooved', seamDepth: 0.9 }),
      false,
      { plate: [-0.4, 0.9], glyphs: [0.62, 1.7], floor: null },
    ],
    [
      'a deep plate through a lattice with raised seams',
      { operation: 'raised', height: 0.8, frameHeight: 0.9 },
      design({ mode: 'lattice', featureWidth: 2.4, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.9 }),
      true,
      { plate: [-3.38, 0.9], glyphs: [0.62, 1.7], floor: null },
    ],
  ] as const)('%s', (_, fields, parameters, deep, expected) => {
    const rs = 36;
    const layout = surfaceMarkingLayout(marking(fields as Partial<Marking>), 20, 6, parameters, rs, deep);
    const relative = (span: RadialSpan) => spanOf(span).map((r) => r - rs);
    relative(layout.plate).forEach((r, k) => expect(r).toBeCloseTo(expected.plate[k], 9));
    relative(layout.glyphs).forEach((r, k) => expect(r).toBeCloseTo(expected.glyphs[k], 9));
    if (expected.floor === null) expect(layout.floor).toBeNull();
    else relative(layout.floor!).forEach((r, k) => expect(r).toBeCloseTo(expected.floor![k], 9));
  });

  it.each([
    ['a plain body', design(), false, 36 * 0.02 + 0.1],
    ['a body under raised seams', design({ seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.5 }), false, 0.5 + (36 - 0.5) * 0.02 + 0.1],
    // Deep, past the facets of the wall's inner side too.
    ['a shell, deep', design({ mode: 'perforated', pattern: 'dots', wallThickness: 1.8 }), true, 1.88 + (36 - 1.8) * 0.02],
  ] as const)('reaches past facets a fiftieth of the radius deep on %s', (_, parameters, deep, embedding) => {
    const layout = surfaceMarkingLayout(marking({ operation: 'raised', height: 0.8, frameHeight: 0.9 }), 20, 6, parameters, 36, deep, 0.02);
    expect(36 - spanOf(layout.plate)[0]).toBeCloseTo(embedding, 9);
  });

  it('counts a height of 0.1 as 0.25 on the surface', () => {
    const layout = surfaceMarkingLayout(marking({ operation: 'raised', height: 0.1, frameHeight: 1 }), 20, 6, plain, 36, false);
    expect(spanOf(layout.glyphs)[1] - 37).toBeCloseTo(0.25, 9);
  });
});

describe('wrapOntoSphere', () => {
  it('spans rc ± h/2 radially and keeps distances from the centre as arcs', () => {
    const solid = wrapOntoSphere(kernel, [rectangle(-10, -2, 10, 2)], 1, 20, 20.5, { position: 50, latitude: 0, rotation: 0 }, 0.45);
    const points = corners(solid);
    const [low, high] = radialRange(points);
    expect(low).toBeCloseTo(20, 5);
    expect(high).toBeCloseTo(21, 5);
    // Half the width, 10 mm, is half a radian on a sphere of radius 20.
    const widest = Math.max(...points.map(({ point }) => Math.acos(dotProduct(normalizeVector(point), [0, 0, 1]))));
    expect(widest).toBeCloseTo(Math.hypot(10, 2) / 20, 6);
  });

  it.each([
    ['runs toward +X at the front', { position: 50, latitude: 0, rotation: 0 }, [0, 0, 1], 0],
    ['runs upward when turned 90°', { position: 50, latitude: 0, rotation: 90 }, [0, 0, 1], 1],
    ['faces +X at 75', { position: 75, latitude: 0, rotation: 0 }, [1, 0, 0], 2],
  ])('an outline right of its centre %s', (_, placement, normal, axis) => {
    const solid = wrapOntoSphere(kernel, [rectangle(4, -1, 8, 1)], 0.5, 30, 30, placement, 0.45);
    const points = corners(solid);
    for (const { point } of points) {
      expect(dotProduct(normalizeVector(point), normal)).toBeGreaterThan(0.9);
      // Position 75 runs toward −Z.
      expect(axis === 2 ? -point[2] : point[axis]).toBeGreaterThan(3.5);
    }
  });

  it('shrinks an outline that would wrap past the far side, and nothing else', () => {
    const rs = 20;
    const wide = wrapOntoSphere(kernel, [rectangle(-100, -3, 100, 3)], 1, rs, rs, { position: 50, latitude: 0, rotation: 0 }, 0.6);
    expect(wide.status()).toBe('NoError');
    const reach = Math.max(...corners(wide).map(({ point }) => Math.acos(Math.max(-1, Math.min(1, dotProduct(normalizeVector(point), [0, 0, 1]))))));
    expect(reach).toBeCloseTo(maxWrapAngle, 3);
    const fitting = wrapOntoSphere(kernel, [rectangle(-50, -3, 50, 3)], 1, rs, rs, { position: 50, latitude: 0, rotation: 0 }, 0.6);
    const within = Math.max(...corners(fitting).map(({ point }) => Math.acos(dotProduct(normalizeVector(point), [0, 0, 1]))));
    expect(within).toBeCloseTo(Math.hypot(50, 3) / rs, 6);
  });
});

describe('applySurfaceMarking', () => {
  const rs = 30;
  const ball = () => kernel.Manifold.sphere(rs, 40);

  it('raises the glyphs p above a detail plate; one piece', () => {
    const registry = new MaterialRegistry();
    const solid = applySurfaceMarking(kernel, ball(), design(), marking({ operation: 'raised', height: 0.8, frameHeight: 0.9 }), rs, registry, false);
    expect(solid.decompose().length).toBe(1);
    const points = corners(solid, registry);
    expect(new Set(points.map((p) => p.material))).toEqual(new Set([0, 1, 2]));
    expect(radialRange(points, 2)[1]).toBeCloseTo(rs + 1.7, 4);
    expect(radialRange(points, 1)[1]).toBeCloseTo(rs + 0.9, 4);
  });

  it.each([0.1, 0.8, 2])(
    'engraves %d deep with detail walls over a marking floor whose top lies e above the cut',
    (height) => {
      const registry = new MaterialRegistry();
      const engraved = marking({ operation: 'engraved', height, frameHeight: 0.9 });
      const solid = applySurfaceMarking(kernel, ball(), design(), engraved, rs, registry, false);
      const layout = surfaceMarkingLayout(engraved, 1, 1, design(), rs, false);
      const floorTop = spanOf(layout.floor!)[1];
      const parts = solid.decompose();
      expect(parts.length).toBe(1);
      for (const part of parts) part.delete();
      const points = corners(solid, registry);
      const [floorLow, floorHigh] = radialRange(points, 2);
      expect(floorHigh).toBeCloseTo(floorTop, 4);
      // Only the floor's top face shows: flat to within the sag of its refinement and that of the
      // cut's walls that end on it, 0.02 mm each.
      expect(floorHigh - floorLow).toBeLessThan(0.045);
      expect(radialRange(points, 1)[1]).toBeCloseTo(rs + 0.9, 4);
    },
  );

  it('cuts without a floor for an operation other than engraved', () => {
    const registry = new MaterialRegistry();
    const solid = applySurfaceMarking(kernel, ball(), design(), marking({ operation: 'stamped' as Marking['operation'] }), rs, registry, false);
    expect(new Set(corners(solid, registry).map((p) => p.material))).toEqual(new Set([0, 1]));
  });

  it.each([
    [true, 'fills the wall under its footprint'],
    [false, 'stays 0.4 in the wall'],
  ])('with deep %s a plate on a shell %s', (deep) => {
    const registry = new MaterialRegistry();
    const shell = subtractSolid(ball(), kernel.Manifold.sphere(rs - 1.8, 40));
    const parameters = design({ mode: 'shell', wallThickness: 1.8 });
    const solid = applySurfaceMarking(kernel, shell, parameters, marking({ operation: 'raised' }), rs, registry, deep);
    const lowest = radialRange(corners(solid, registry), 1)[0];
    // Deep, the plate's bottom shows inside the cavity, 0.08 below the nearest face of its sphere;
    // otherwise its buried faces are gone.
    const cavityFaces = (rs - 1.8) * (1 - sphereFacetDip(kernel, 40));
    if (deep) expect(cavityFaces - lowest).toBeCloseTo(0.08, 2);
    else expect(lowest).toBeGreaterThan(rs - 0.41);
  });

  it('shrinks plate and glyphs together when the frame would wrap round the ball', () => {
    const registry = new MaterialRegistry();
    const huge = marking({ text: 'ABCDEFGHIJKL', size: 150, operation: 'raised', position: 50, latitude: 0 });
    const solid = applySurfaceMarking(kernel, kernel.Manifold.sphere(20, 40), design(), huge, 20, registry, false);
    const parts = solid.decompose();
    expect(parts.length).toBe(1);
    for (const part of parts) part.delete();
    const points = corners(solid, registry);
    const angle = (p: Vec3) => Math.acos(Math.max(-1, Math.min(1, dotProduct(normalizeVector(p), [0, 0, 1]))));
    const plateReach = Math.max(...points.filter((p) => p.material === 1).map((p) => angle(p.point)));
    const glyphReach = Math.max(...points.filter((p) => p.material === 2).map((p) => angle(p.point)));
    expect(plateReach).toBeLessThanOrEqual(maxWrapAngle + 1e-6);
    expect(glyphReach).toBeLessThan(plateReach);
  });

  it('gives the solid back and reports a marking whose plate cannot touch it', () => {
    const solid = ball();
    const lost: string[] = [];
    // A sphere far inside the plate's reach: nothing meets.
    const small = kernel.Manifold.sphere(rs - 6, 40);
    solid.delete();
    // Over a seam groove a plate can miss; on a closed body without grooves it cannot and is not tested.
    const grooved = design({ seamPattern: 'tennis', seamOperation: 'grooved' });
    const result = applySurfaceMarking(kernel, small, grooved, marking({ operation: 'raised' }), rs, new MaterialRegistry(), false, (m) => lost.push(m.text));
    expect(result).toBe(small);
    expect(lost).toEqual(['AB']);
    result.delete();
  });

  it('gives the very solid back for a marking without an outline', () => {
    const solid = ball();
    expect(applySurfaceMarking(kernel, solid, design(), { ...createMarking('logo') }, rs, new MaterialRegistry(), false)).toBe(solid);
    solid.delete();
  });
});

/** A closed path of n points round the great circle in the XZ plane, or an open arc of it. */
function circlePath(n: number, closed: boolean, to = 2 * Math.PI): PointPath {
  const points: Vec3[] = [];
  const count = closed ? n : n + 1;
  for (let k = 0; k < count; k++) {
    const a = (k / n) * to;
    points.push([Math.sin(a), 0, Math.cos(a)]);
  }
  return { points, closed };
}

describe('pickBandPath', () => {
  it('prefers the point facing the view direction and runs toward +X there', () => {
    // Walked the other way round, the path is reversed at the chosen point.
    const reversed = { ...circlePath(480, true), points: [...circlePath(480, true).points].reverse() };
    const path = pickBandPath([reversed], 'tennis', 0)!;
    const chosen = path.points[path.cumulativeAngles.indexOf(path.centerAngle)];
    const facing = Math.hypot(preferredViewDirection[0], preferredViewDirection[2]);
    expect(dotProduct(chosen, preferredViewDirection)).toBeGreaterThan(0.99 * facing);
    expect(pointOnBand(path, 0).tangent[0]).toBeGreaterThan(0);
  });

  it('measures a loop with its closing segment', () => {
    const path = pickBandPath([circlePath(480, true)], 'tennis', 0)!;
    expect(path.totalAngle).toBeCloseTo(2 * Math.PI, 9);
    expect(path.cumulativeAngles.at(-1)).toBeCloseTo(2 * Math.PI * (479 / 480), 9);
  });

  const front = circlePath(480, true);
  // A second loop over the top, crossing the first at ±X; the front loop faces the view far better.
  const top: PointPath = {
    closed: true,
    points: circlePath(480, true).points.map(([x, , z]): Vec3 => [x, z, 0]),
  };
  const isTop = (path: BandPath) => path.points.every((p) => Math.abs(p[2]) < 1e-9);

  it.each([
    ['tennis', 0, 'front', 'the best score'],
    ['tennis', 1, 'top', 'the second score'],
    ['tennis', 2, 'front', 'the best score again'],
    ['custom', 0, 'top', 'the first path'],
    ['custom', 1, 'front', 'the second path'],
    ['custom', 5, 'front', 'the last path'],
    ['basketball', -3, 'top', 'the first path'],
    ['basketball', 0.5, 'front', 'the second path (halves round up)'],
  ])('%s band index %d takes the %s loop, %s', (pattern, index, expected) => {
    const chosen = pickBandPath([top, front], pattern, index)!;
    expect(isTop(chosen)).toBe(expected === 'top');
  });

  it('passes over points of a loop near another path while it has others', () => {
    const alone = pickBandPath([front], 'custom', 0)!;
    const best = alone.points[alone.cumulativeAngles.indexOf(alone.centerAngle)];
    // A meridian through the best point of the front loop.
    const a = Math.atan2(best[0], best[2]);
    const meridian: PointPath = {
      closed: true,
      points: circlePath(480, true).points.map(([x, , z]): Vec3 => [Math.sin(a) * z, x, Math.cos(a) * z]),
    };
    const path = pickBandPath([front, meridian], 'custom', 0)!;
    const chosen = path.points[path.cumulativeAngles.indexOf(path.centerAngle)];
    const clearance = Math.min(...meridian.points.map((p) => Math.acos(Math.min(1, dotProduct(p, chosen)))));
    expect(clearance).toBeGreaterThan(0.17);
  });

  it('leaves out the ends of an open path', () => {
    const arc = circlePath(100, false, Math.PI);
    const path = pickBandPath([arc], 'volleyball', 0)!;
    const k = path.cumulativeAngles.indexOf(path.centerAngle);
    expect(k).toBeGreaterThanOrEqual(0.18 * 101);
    expect(k).toBeLessThanOrEqual(0.82 * 101);
  });

  it('finds nothing without paths', () => {
    expect(pickBandPath([], 'tennis', 0)).toBeNull();
  });
});

describe('chooseBandPath', () => {
  it.each(['tennis', 'basketball', 'volleyball', 'football', 'baseball', 'rugby'] as const)(
    'lays %s band points at most π/240 apart',
    (seamPattern) => {
      const path = chooseBandPath(design({ seamPattern }), 0)!;
      for (let k = 1; k < path.points.length; k++) {
        expect(path.cumulativeAngles[k] - path.cumulativeAngles[k - 1]).toBeLessThanOrEqual(bandPathStep + 1e-12);
      }
    },
  );

  it('takes the one tennis loop for any band index', () => {
    const first = chooseBandPath(design({ seamPattern: 'tennis' }), 0);
    expect(chooseBandPath(design({ seamPattern: 'tennis' }), 4)).toEqual(first);
  });

  it('takes the curved basketball seam, the last of three, for band index 5', () => {
    const curved = chooseBandPath(design({ seamPattern: 'basketball' }), 2);
    expect(chooseBandPath(design({ seamPattern: 'basketball' }), 5)).toEqual(curved);
    expect(chooseBandPath(design({ seamPattern: 'basketball' }), 1)).not.toEqual(curved);
  });

  it('counts custom bands in list order', () => {
    const bands = [createCustomBand(0), createCustomBand(1), createCustomBand(2)];
    const second = chooseBandPath(design({ seamPattern: 'custom', customBands: [bands[1]] }), 0)!;
    const picked = chooseBandPath(design({ seamPattern: 'custom', customBands: bands }), 1)!;
    expect(picked.totalAngle).toBeCloseTo(second.totalAngle, 9);
    expect(picked.points.length).toBe(second.points.length);
  });

  it('finds none for custom seams without bands or no seams', () => {
    expect(chooseBandPath(design({ seamPattern: 'custom', customBands: [] }), 0)).toBeNull();
    expect(chooseBandPath(design({ seamPattern: 'none' }), 0)).toBeNull();
  });
});

describe('pointOnBand', () => {
  const quarter: BandPath = (() => {
    const points = [0, 1, 2, 3].map((k) => slerpUnit([1, 0, 0], [0, 1, 0], k / 3));
    const step = Math.PI / 6;
    return { points, cumulativeAngles: [0, step, 2 * step, 3 * step], totalAngle: Math.PI / 2, centerAngle: step, closed: false };
  })();

  it('interpolates between neighbouring points along the arc', () => {
    const { normal, tangent } = pointOnBand(quarter, Math.PI / 12);
    expectVector(normal, [Math.cos(Math.PI / 4), Math.sin(Math.PI / 4), 0]);
    expectVector(tangent, [-Math.sin(Math.PI / 4), Math.cos(Math.PI / 4), 0]);
  });

  it.each([
    [10, [0, 1, 0]],
    [-10, [1, 0, 0]],
  ])('holds an open path at its ends (offset %d)', (offset, expected) => {
    expectVector(pointOnBand(quarter, offset).normal, expected);
  });

  it('wraps round a loop, across its closing segment', () => {
    const loop = pickBandPath([circlePath(480, true)], 'tennis', 0)!;
    const here = pointOnBand(loop, 0.3);
    expectVector(pointOnBand(loop, 0.3 + loop.totalAngle).normal, here.normal, 7);
    expectVector(pointOnBand(loop, 0.3 - 3 * loop.totalAngle).normal, here.normal, 7);
    const closing = pointOnBand(loop, loop.totalAngle - loop.centerAngle - 0.001);
    expect(dotProduct(closing.normal, loop.points[0])).toBeCloseTo(Math.cos(0.001), 9);
  });
});

describe('bandMarkingLayout', () => {
  const loop = { closed: true, totalAngle: 2 * Math.PI, centerAngle: 1 };
  const open = { closed: false, totalAngle: 1, centerAngle: 0.4 };
  const seams = design({ seamPattern: 'tennis', seamWidth: 1.8, seamDepth: 0.9 });

  it('squeezes a marking 20 mm tall on a band 1.8 wide to 1.296 mm', () => {
    const layout = bandMarkingLayout(marking(), 10, 20, loop, seams, 30);
    expect(layout.fit).toBe(1);
    expect(layout.squeeze * 20).toBeCloseTo(1.296, 9);
  });

  it.each([
    ['raised', 0.1, -0.48, 0.2],
    ['raised', 1.5, -0.48, 1.5],
    ['engraved', 3, -1.15, 0.36],
    ['engraved', 0.3, -0.3, 0.36],
  ] as const)('a %s marking of height %d spans rb %d … rb + %d', (operation, height, below, above) => {
    const layout = bandMarkingLayout(marking({ operation, height }), 10, 1, loop, seams, 30);
    const span = [layout.centre - (layout.out + layout.inward) / 2 - 30, layout.centre + (layout.out + layout.inward) / 2 - 30];
    expect(span[0]).toBeCloseTo(below, 9);
    expect(span[1]).toBeCloseTo(above, 9);
  });

  it.each([
    ['centres position 50 on the chosen point of a loop', loop, 50, 0],
    ['moves a hundredth of the loop per percent', loop, 75, Math.PI / 2],
    ['counts an open path from its first point', open, 50, 0.5 - 0.4],
    // A marking 10 long at rb 30 spans 1/3 rad: its centre stays half that plus 2.5 % of the piece from an end.
    ['keeps a marking at position 0 clear of the first point', open, 0, 0.025 + 1 / 6 - 0.4],
    ['keeps a marking at position 100 clear of the last point', open, 100, 1 - 0.025 - 1 / 6 - 0.4],
    ['moves a marking near an end only as far as it must', open, 80, 0.8 - 0.4],
  ])('%s', (_, path, position, start) => {
    expect(bandMarkingLayout(marking({ position }), 10, 1, path, seams, 30).start).toBeCloseTo(start, 9);
  });

  it.each([
    ['loop', loop],
    ['open piece', open],
  ] as const)('shrinks a marking longer than its %s, and only then', (_, path) => {
    const rb = 20;
    const pathLength = path.totalAngle * rb;
    const long = bandMarkingLayout(marking(), 2 * pathLength, 4, path, seams, rb);
    expect(long.fit * 2 * pathLength).toBeCloseTo(maxLoopShare * pathLength, 9);
    expect(bandMarkingLayout(marking(), 0.9 * pathLength, 4, path, seams, rb).fit).toBe(1);
    if (path.closed) return;
    // Shrunk to the share, it is centred on the piece wherever its position puts it.
    for (const position of [0, 30, 100]) {
      expect(bandMarkingLayout(marking({ position }), 2 * pathLength, 4, path, seams, rb).start).toBeCloseTo(0.5 - path.centerAngle, 9);
    }
  });

  it.each([
    ['raised', 0, 0.48],
    ['raised', 0.008, 0.48],
    ['raised', 0.02, 30 * 0.02 + 0.1],
    ['engraved', 0.02, 0.36],
  ] as const)('a %s marking on faces %s of rb inside it reaches %s past rb', (operation, dip, inward) => {
    expect(bandMarkingLayout(marking({ operation }), 10, 1, loop, seams, 30, dip).inward).toBeCloseTo(inward, 9);
  });

  it.each([
    [0, 0.8],
    [0.02, 0.8],
    [0.04, 30 * 0.04 + 0.1],
  ])('an engraving 0.8 deep into faces %s of rb inside it is cut %s below rb', (dip, depth) => {
    expect(bandMarkingLayout(marking({ operation: 'engraved', height: 0.8 }), 10, 1, loop, seams, 30, dip).out).toBeCloseTo(depth, 9);
  });
});

describe('applyBandMarking', () => {
  const rb = 30;
  const seams = design({ seamPattern: 'tennis', seamWidth: 4, seamDepth: 0.9 });

  it.each([
    ['raised', 2, [rb - 0.48, rb + 1]],
    ['engraved', 1, [rb - 1, rb]],
  ] as const)('a %s marking follows the band at rb with its own material', (operation, material, [low, high]) => {
    const registry = new MaterialRegistry();
    const solid = applyBandMarking(kernel, kernel.Manifold.sphere(rb, 40), seams, marking({ operation, height: 1, placement: 'band' }), rb, registry);
    const points = corners(solid, registry);
    expect(new Set(points.map((p) => p.material))).toEqual(new Set([0, material]));
    const [from, to] = radialRange(points, material);
    if (operation === 'raised') {
      expect(from).toBeGreaterThanOrEqual(rb - 0.5);
      expect(to).toBeCloseTo(high, 4);
    } else {
      expect(from).toBeCloseTo(low, 4);
      expect(to).toBeLessThanOrEqual(rb + 1e-6);
    }
  });

  it('keeps a marking longer than its loop from running into itself', () => {
    const registry = new MaterialRegistry();
    const long = marking({ text: 'ABCDEFGHIJKL', size: 400, operation: 'raised', placement: 'band' });
    const solid = applyBandMarking(kernel, kernel.Manifold.sphere(20, 40), seams, long, 20, registry);
    expect(solid.status()).toBe('NoError');
    const parts = solid.decompose();
    expect(parts.length).toBe(1);
    for (const part of parts) part.delete();
    expect(solid.genus()).toBe(0);
    solid.delete();
  });

  it.each(['raised', 'engraved'] as const)('gives the solid back and reports a %s marking that cannot touch it', (operation) => {
    const lost: string[] = [];
    const low = kernel.Manifold.sphere(rb - 5, 40);
    const result = applyBandMarking(kernel, low, seams, marking({ operation, placement: 'band' }), rb, new MaterialRegistry(), (m) => lost.push(m.text));
    expect(result).toBe(low);
    expect(lost).toEqual(['AB']);
    result.delete();
  });

  it('says nothing of a marking that meets the band', () => {
    const lost: string[] = [];
    const solid = applyBandMarking(kernel, kernel.Manifold.sphere(rb, 40), seams, marking({ operation: 'raised', placement: 'band' }), rb, new MaterialRegistry(), (m) => lost.push(m.text));
    expect(lost).toEqual([]);
    solid.delete();
  });

  it('gives the very solid back without a band', () => {
    const solid = kernel.Manifold.sphere(rb, 40);
    const parameters = design({ seamPattern: 'custom', customBands: [] });
    expect(applyBandMarking(kernel, solid, parameters, marking(), rb, new MaterialRegistry())).toBe(solid);
    solid.delete();
  });
});

describe('marking entry points', () => {
  const R = 30;
  const ball = () => kernel.Manifold.sphere(R, 40);
  const materials = (solid: Manifold, registry: MaterialRegistry) => new Set(corners(solid, registry).map((p) => p.material));

  it('puts a band marking on the surface when the design has no seams', () => {
    const registry = new MaterialRegistry();
    const parameters = design({ markings: [marking({ placement: 'band', operation: 'raised' })] });
    expect(materials(applyMarkingsWithoutSeams(kernel, ball(), parameters, R, registry), registry)).toEqual(new Set([0, 1, 2]));
  });

  it.each([
    ['a surface marking on a plate', 'surface', new Set([0, 1, 2])],
    ['a band marking without a plate', 'band', new Set([0, 2])],
  ] as const)('with seams places %s', (_, placement, expected) => {
    const registry = new MaterialRegistry();
    const parameters = design({ seamPattern: 'tennis', markings: [marking({ placement, operation: 'raised' })] });
    expect(materials(applyMarkingsWithSeams(kernel, ball(), parameters, R, R, registry), registry)).toEqual(expected);
  });

  it('builds surface markings but no band markings on custom seams without bands', () => {
    const registry = new MaterialRegistry();
    const parameters = design({
      seamPattern: 'custom',
      customBands: [],
      markings: [marking({ placement: 'band', operation: 'raised' }), marking({ placement: 'surface', operation: 'raised', position: 20 })],
    });
    const solid = applyMarkingsWithSeams(kernel, ball(), parameters, R, R, registry);
    const points = corners(solid, registry);
    // Only the surface marking at position 20 (facing −X, toward the back) is there.
    const marks = points.filter((p) => p.material === 2);
    expect(marks.length).toBeGreaterThan(0);
    for (const { point } of marks) expect(point[0]).toBeLessThan(0);
  });

  it('places markings one after another: later ones on the earlier result', () => {
    const registry = new MaterialRegistry();
    const both = design({
      markings: [
        marking({ operation: 'raised', position: 40 }),
        marking({ operation: 'raised', position: 60 }),
      ],
    });
    const solid = applyMarkingsWithoutSeams(kernel, ball(), both, R, registry);
    const points = corners(solid, registry).filter((p) => p.material === 2);
    expect(points.some((p) => p.point[0] < -5)).toBe(true);
    expect(points.some((p) => p.point[0] > 5)).toBe(true);
  });
});
