import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import type { CustomBand } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import {
  baseballStitchLayout,
  buildBandNetwork,
  buildOpenBand,
  buildRingBand,
  closedLoops,
  densifyArcs,
  rugbyLaceLayout,
  seamBandRadii,
  splitIntoPaths,
} from './bands';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { seamNetwork, sampleClosedCurve, sampleOpenCurve } from './seam-curves';
import { dualNetwork, geodesicSphere, uniqueEdges, type SphereNetwork } from './sphere-networks';
import { release } from './solids';
import { weldCheck, weldsCleanly } from './testing/weld-check';
import { dotProduct, normalizeVector, type Vec3 } from './vectors';

function design(keys: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, ...keys };
}

const band = (fields: Partial<CustomBand> = {}): CustomBand => ({ id: 'b', rotation: 0, tilt: 0, curveAngle: 0, curvature: 50, ...fields });

function seams(seamPattern: DesignParameters['seamPattern']): SphereNetwork {
  return seamNetwork(design({ seamPattern, customBands: [band(), band({ rotation: 90, tilt: 35, curveAngle: 45 })] }))!;
}

const ring = (count: number): SphereNetwork =>
  sampleClosedCurve((e) => [Math.cos(e), 0, Math.sin(e)], count);

describe('closedLoops', () => {
  it('gives both loops of two separate rings, in order of their lowest vertex', () => {
    const a = ring(5);
    const b = sampleClosedCurve((e) => [0, Math.cos(e), Math.sin(e)], 4);
    const network: SphereNetwork = {
      vertices: [...b.vertices, ...a.vertices],
      edges: [...a.edges.map(([x, y]) => [x + 4, y + 4] as [number, number]), ...b.edges],
    };
    const loops = closedLoops(network)!;
    expect(loops.map((loop) => loop.length)).toEqual([4, 5]);
    expect(loops[0][0]).toEqual(b.vertices[0]);
    expect(loops[1]).toEqual(a.vertices);
  });

  it.each([
    ['an end of degree 1', sampleOpenCurve((u) => [1, u, 0], 4)],
    ['a junction of degree 3', seams('volleyball')],
    ['a loop of two points', { vertices: [[1, 0, 0], [0, 1, 0]], edges: [[0, 1], [1, 0]] } as SphereNetwork],
  ])('gives none for a network with %s', (_, network) => {
    expect(closedLoops(network)).toBeNull();
  });
});

describe('splitIntoPaths', () => {
  it.each([
    ['tennis', [[256, true]]],
    ['baseball', [[256, true]]],
    ['basketball', [[160, true], [160, true], [256, true]]],
    ['custom', [[192, true], [192, true]]],
    ['rugby', [[65, false], [192, true], [192, true]]],
  ] as const)('cuts the %s seams into its curves', (pattern, expected) => {
    expect(splitIntoPaths(seams(pattern)).map((p) => [p.points.length, p.closed])).toEqual(expected);
  });

  it('cuts the volleyball seams into 36 cube-edge thirds of 9 points and 12 split lines of 25', () => {
    const paths = splitIntoPaths(seams('volleyball'));
    expect(paths).toHaveLength(48);
    expect(paths.every((p) => !p.closed)).toBe(true);
    expect(paths.filter((p) => p.points.length === 9)).toHaveLength(36);
    expect(paths.filter((p) => p.points.length === 25)).toHaveLength(12);
  });

  it('cuts the football seams into 90 open paths of 2 points', () => {
    const paths = splitIntoPaths(seams('football'));
    expect(paths).toHaveLength(90);
    expect(paths.every((p) => !p.closed && p.points.length === 2)).toBe(true);
  });

  it('gives a loop of 5 as one closed path and a chain of 5 as one open path from its first end', () => {
    const loop = ring(5);
    expect(splitIntoPaths(loop)).toEqual([{ points: loop.vertices, closed: true }]);
    const chain = sampleOpenCurve((u) => [1, u, 0], 4);
    expect(splitIntoPaths(chain)).toEqual([{ points: chain.vertices, closed: false }]);
  });

  it('leaves a junction and comes back to it as one open path', () => {
    // A loop hanging off a vertex of degree 3.
    const network: SphereNetwork = {
      vertices: [[1, 0, 0], [0, 1, 0], [0, 0, 1], [-1, 0, 0]].map((v) => normalizeVector(v)),
      edges: [
        [0, 1],
        [1, 2],
        [2, 0],
        [0, 3],
      ],
    };
    expect(splitIntoPaths(network).map((p) => [p.points.length, p.closed])).toEqual([
      [4, false],
      [2, false],
    ]);
    expect(splitIntoPaths(network)[0].points[3]).toEqual(network.vertices[0]);
  });
});

describe('densifyArcs', () => {
  const a: Vec3 = [1, 0, 0];
  const b: Vec3 = [Math.cos(0.1), Math.sin(0.1), 0];

  it.each([
    [false, 3],
    [true, 4],
  ])('with closed %s gives %i points for 0.1 rad at π/48', (closed, count) => {
    const points = densifyArcs([a, b], closed, Math.PI / 48);
    expect(points).toHaveLength(count);
    for (let k = 1; k < points.length; k++) expect(Math.acos(Math.min(1, dotProduct(points[k - 1], points[k])))).toBeCloseTo(0.05, 12);
  });

  it('keeps every step of a seam within the step and ends an open list on its last point', () => {
    const path = splitIntoPaths(seams('rugby'))[0];
    const points = densifyArcs(path.points, false, Math.PI / 240);
    for (let k = 1; k < points.length; k++) expect(Math.acos(Math.min(1, dotProduct(points[k - 1], points[k])))).toBeLessThanOrEqual(Math.PI / 240 + 1e-12);
    expect(points[points.length - 1]).toEqual(normalizeVector(path.points[path.points.length - 1]));
  });
});

describe('seamBandRadii', () => {
  const ball = design({ diameter: 40, wallThickness: 2, seamDepth: 0.9, featureWidth: 2.4 });

  it.each([
    ['raised on a solid ball', { seamOperation: 'raised' }, 19.1, false, 17.66, 20, true],
    ['grooved on a solid ball', { seamOperation: 'grooved' }, 20, false, 19.1, 20.45, false],
    ['any other operation word', { seamOperation: 'embossed' }, 20, false, 19.1, 20.45, false],
    ['grooved on a lattice', { seamOperation: 'grooved' }, 18.8, true, 18.8 - 3.24, 19.1, true],
    ['raised on a lattice', { seamOperation: 'raised' }, 17.9, true, 17.9 - 3.24, 20, true],
    ['inset on a lattice deeper than half a strut: the top stays on the strut centres', { seamOperation: 'grooved', seamDepth: 1.8, featureWidth: 1.1 }, 19.45, true, 19.45 - 2.6, 19.45, true],
    ['deep groove', { seamOperation: 'grooved', seamDepth: 30 }, 20, false, 0.1, 20.45, false],
  ])('%s', (_, keys, baseRadius, lattice, inner, outer, added) => {
    const radii = seamBandRadii(design({ ...ball, ...(keys as Partial<DesignParameters>) }), baseRadius, 20, lattice);
    expect(radii.inner).toBeCloseTo(inner, 9);
    expect(radii.outer).toBeCloseTo(outer, 9);
    expect(radii.added).toBe(added);
  });
});

describe('baseball stitches and rugby laces', () => {
  it.each([
    [10, 18],
    [54.5, 55],
    [200, 96],
  ])('stitch density %d gives %i stitches', (baseballStitchDensity, count) => {
    expect(baseballStitchLayout(design({ baseballStitchDensity }), 20, 1.8).stitches).toHaveLength(count);
  });

  it.each([
    [1.8, 0.2, 0.15],
    [1, 2, 0.22],
    [1.8, 0.6, 0.3],
  ])('width %d and thickness %d give stitch radius %d', (width, baseballStitchThickness, radius) => {
    expect(baseballStitchLayout(design({ baseballStitchThickness }), 20, width).radius).toBeCloseTo(radius, 12);
  });

  it('points every chevron back along the seam with its arms symmetric across it', () => {
    const { stitches } = baseballStitchLayout(design({}), 20, 2);
    for (const { a, b, c } of stitches) {
      const mid = [(a[0] + b[0]) / 2 - c[0], (a[1] + b[1]) / 2 - c[1], (a[2] + b[2]) / 2 - c[2]];
      expect(Math.hypot(...mid)).toBeCloseTo(0.36 * 2, 9);
      expect(Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2])).toBeCloseTo(0.72 * 2, 9);
    }
  });

  it.each([
    [1, 20, 0.25, 0.036],
    [12, 20, 1.15, 0.12],
    [1.8, 20, 0.25, 0.0648],
    [3, 10, 0.39, 0.12],
  ])('seam width %d at top %d gives lace radius %d and spread %d', (seamWidth, top, radius, spread) => {
    const layout = rugbyLaceLayout({ seamWidth }, top);
    expect(layout.radius).toBeCloseTo(radius, 12);
    expect(layout.laces).toHaveLength(8);
    const [from, to] = layout.laces[0];
    const placement = top + 0.22 * radius;
    expect(to[1] / placement).toBeCloseTo(spread, 12);
    expect(from[1]).toBeCloseTo(-to[1], 12);
    expect(from[0] / placement).toBeCloseTo(-0.3, 12);
  });
});

describe('band solids with the kernel', () => {
  let kernel: MeshKernel;
  beforeAll(async () => {
    kernel = await loadMeshKernel();
  });

  function measure(solid: Manifold) {
    const parts = solid.decompose();
    const box = solid.boundingBox();
    const result = { status: solid.status(), volume: solid.volume(), parts: parts.length, box };
    release(solid, ...parts);
    return result;
  }

  function radii(solid: Manifold): [number, number] {
    const mesh = solid.getMesh();
    let low = Infinity;
    let high = 0;
    for (let i = 0; i < mesh.vertProperties.length; i += 3) {
      const r = Math.hypot(mesh.vertProperties[i], mesh.vertProperties[i + 1], mesh.vertProperties[i + 2]);
      low = Math.min(low, r);
      high = Math.max(high, r);
    }
    release(solid);
    return [low, high];
  }

  it.each([false, true])('builds the same ring band along a reversed loop (rounded %s)', (rounded) => {
    const loop = seams('tennis').vertices;
    const forward = measure(buildRingBand(kernel, loop, 19, 20, 2, rounded));
    const backward = measure(buildRingBand(kernel, [...loop].reverse(), 19, 20, 2, rounded));
    expect(forward.status).toBe('NoError');
    expect(forward.volume).toBeGreaterThan(0);
    expect(backward.volume).toBeCloseTo(forward.volume, 6);
  });

  // Loops that turn tighter than half the band is wide, or come back near themselves.
  const smallCircle = (angle: number): Vec3[] =>
    sampleClosedCurve((e) => [Math.sin(angle) * Math.cos(e), Math.cos(angle), Math.sin(angle) * Math.sin(e)], 96).vertices;
  const tightBand = seamNetwork(design({ seamPattern: 'custom', customBands: [band({ rotation: -82, tilt: -8, curveAngle: 94, curvature: 85 })] }))!.vertices;
  const tightBaseball = seamNetwork(design({ seamPattern: 'baseball', seamCurvature: 78 }))!.vertices;
  it.each([
    ['a small circle narrower than the band: a disc', smallCircle(0.2), 20, 0],
    ['a tightly curving custom band', tightBand, 28.5, 1],
    ['a tightly curving baseball seam', tightBaseball, 28.6, 1],
  ] as const)('lays out a ring band wider than its turns without folding: %s', (_, loop, width, genus) => {
    for (const rounded of [false, true]) {
      const solid = buildRingBand(kernel, [...loop], 33.6, 35.2, width, rounded);
      expect(solid.decompose().map((part) => (part.delete(), 1)).length).toBe(1);
      expect(solid.genus()).toBe(genus);
      // A fold would leave the groove's surfaces doubled: the grooved ball welds closed.
      const ball = kernel.Manifold.sphere(34.6, 72);
      const grooved = ball.subtract(solid);
      const mesh = grooved.getMesh();
      expect(weldsCleanly(weldCheck(mesh.vertProperties, mesh.triVerts))).toBe(true);
      release(solid, ball, grooved);
    }
  });

  it('builds the same open band along a reversed path', () => {
    const path = splitIntoPaths(seams('rugby'))[0].points;
    const forward = measure(buildOpenBand(kernel, path, 19, 20, 2, Math.PI / 48));
    const backward = measure(buildOpenBand(kernel, [...path].reverse(), 19, 20, 2, Math.PI / 48));
    expect(forward.volume).toBeGreaterThan(0);
    expect(backward.volume).toBeCloseTo(forward.volume, 6);
  });

  it.each([
    ['inner −3 as 0.1', -3, 1, 0.1, 1],
    ['outer 5 over inner 4.9 as 5.1', 4.9, 5, 4.9, 5.1],
  ])('floors the band radii: %s', (_, inner, outer, low, high) => {
    const [r0, r1] = radii(buildBandNetwork(kernel, ring(64), inner, outer, 0.5, 40));
    expect(r0).toBeCloseTo(low, 5);
    expect(r1).toBeCloseTo(high, 5);
  });

  it('makes the rounded ring band a dome: full height on its centre line, a tenth at its edges', () => {
    const [low, high] = radii(buildRingBand(kernel, ring(64).vertices, 10, 12, 2, true));
    expect(low).toBeCloseTo(10, 5);
    expect(high).toBeCloseTo(12, 5);
  });

  it.each(['volleyball', 'football', 'rugby'] as const)('clips the %s network between its radii in both profiles', (pattern) => {
    for (const rounded of [false, true]) {
      const [low, high] = radii(buildBandNetwork(kernel, seams(pattern), 17, 18, 1.2, 40, rounded));
      // The clipping spheres are inscribed polyhedra of 40 segments.
      expect(low).toBeGreaterThanOrEqual(17 * Math.cos(Math.PI / 20) - 1e-3);
      expect(low).toBeLessThan(17.05);
      expect(high).toBeLessThanOrEqual(18 + 1e-3);
    }
  });
});

describe('flat networks with junctions: one mesh against the united pieces', () => {
  let kernel: MeshKernel;
  beforeAll(async () => {
    kernel = await loadMeshKernel();
  });

  function shape(solid: Manifold) {
    const parts = solid.decompose();
    const result = { genus: solid.genus(), parts: parts.length, volume: solid.volume(), box: solid.boundingBox() };
    release(solid, ...parts);
    return result;
  }

  const triangles = (frequency: number): SphereNetwork => {
    const t = geodesicSphere(frequency);
    return { vertices: t.vertices, edges: uniqueEdges(t.faces) };
  };

  it.each([
    // network, inner, outer, width, segments
    ['hexagon ribs f2', dualNetwork(geodesicSphere(2)), 30, 32, 1.5, 40],
    ['hexagon ribs f3 at standard', dualNetwork(geodesicSphere(3)), 33.2, 35, 1.3, 72],
    ['triangle ribs f2', triangles(2), 30, 32, 1.5, 40],
    ['football ribs', seams('football'), 30, 32, 3, 40],
  ] as const)('%s: same genus, parts, extent and volume', (_, network, inner, outer, width, segments) => {
    const mesh = shape(buildBandNetwork(kernel, network, inner, outer, width, segments, false, 'mesh'));
    const pieces = shape(buildBandNetwork(kernel, network, inner, outer, width, segments, false, 'pieces'));
    expect(mesh.genus).toBe(pieces.genus);
    expect(mesh.parts).toBe(1);
    expect(pieces.parts).toBe(1);
    expect(Math.abs(mesh.volume / pieces.volume - 1)).toBeLessThan(1e-3);
    for (let axis = 0; axis < 3; axis++) {
      // within the facet depth of the clipping sphere
      expect(Math.abs(mesh.box.max[axis] - pieces.box.max[axis])).toBeLessThan(0.1);
      expect(Math.abs(mesh.box.min[axis] - pieces.box.min[axis])).toBeLessThan(0.1);
    }
  });

  it.each([
    // T-junctions, where a node cap shows past the corner of the straight angle
    ['volleyball seams', seams('volleyball'), 1.5],
    // lace ends
    ['rugby seams', seams('rugby'), 1.5],
  ] as const)('%s fall back to the united pieces', (_, network, width) => {
    const mesh = shape(buildBandNetwork(kernel, network, 30, 32, width, 40, false, 'mesh'));
    const pieces = shape(buildBandNetwork(kernel, network, 30, 32, width, 40, false, 'pieces'));
    expect(mesh.genus).toBe(pieces.genus);
    expect(mesh.volume).toBeCloseTo(pieces.volume, 6);
  });
});
