import { describe, expect, it } from 'vitest';
import type { CustomBand } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { preferredViewDirection } from '../web/viewport/view-direction';
import {
  baseballCurve,
  mergeNetworks,
  rotateAboutX,
  rotateAboutY,
  rotateAboutZ,
  sampleClosedCurve,
  sampleOpenCurve,
  seamCurve,
  seamNetwork,
} from './seam-curves';
import { footballNetwork, type SphereNetwork } from './sphere-networks';
import { dotProduct, type Vec3 } from './vectors';

function band(fields: Partial<CustomBand> = {}): CustomBand {
  return { id: 'b', rotation: 0, tilt: 0, curveAngle: 0, curvature: 0, ...fields };
}

function design(keys: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, ...keys };
}

function degrees(network: SphereNetwork): number[] {
  const degree = new Array<number>(network.vertices.length).fill(0);
  for (const [a, b] of network.edges) {
    degree[a]++;
    degree[b]++;
  }
  return degree;
}

function histogram(network: SphereNetwork): Record<number, number> {
  const counts: Record<number, number> = {};
  for (const d of degrees(network)) counts[d] = (counts[d] ?? 0) + 1;
  return counts;
}

function expectNear(actual: readonly number[], expected: readonly number[], digits = 9) {
  actual.forEach((value, axis) => expect(value).toBeCloseTo(expected[axis], digits));
}

const eightBands = Array.from({ length: 8 }, (_, k) => band({ rotation: 45 * k - 180, tilt: k % 2 ? 35 : 0, curvature: 50 }));

describe('seam networks by pattern', () => {
  it.each([
    ['tennis', {}, 256, 256, { 2: 256 }],
    ['baseball', {}, 256, 256, { 2: 256 }],
    ['basketball', {}, 576, 576, { 2: 576 }],
    ['volleyball', {}, 560, 576, { 2: 528, 3: 32 }],
    ['football', {}, 60, 90, { 3: 60 }],
    ['rugby', {}, 449, 448, { 1: 2, 2: 447 }],
    ['custom', { customBands: [band()] }, 192, 192, { 2: 192 }],
    ['custom', { customBands: eightBands }, 1536, 1536, { 2: 1536 }],
    ['custom', { customBands: [...eightBands, band(), band()] }, 1536, 1536, { 2: 1536 }],
  ] as const)('%s %j: %i points, %i edges', (seamPattern, keys, points, edges, degreeCounts) => {
    const network = seamNetwork(design({ seamPattern, ...keys } as Partial<DesignParameters>))!;
    expect(network.vertices).toHaveLength(points);
    expect(network.edges).toHaveLength(edges);
    expect(histogram(network)).toEqual(degreeCounts);
    for (const v of network.vertices) expect(Math.hypot(...v)).toBeCloseTo(1, 12);
    for (const [a, b] of network.edges) expect(a).not.toBe(b);
  });

  it.each([
    ['none', {}],
    ['custom', { customBands: [] }],
    ['zigzag', {}],
  ])('%s %j gives no network', (seamPattern, keys) => {
    expect(seamNetwork(design({ seamPattern: seamPattern as DesignParameters['seamPattern'], ...keys }))).toBeNull();
  });
});

describe('samplers', () => {
  it('closes a sampled loop back to its first vertex', () => {
    const loop = sampleClosedCurve((e) => [2 * Math.cos(e), 2 * Math.sin(e), 0], 4);
    expect(loop.edges).toEqual([
      [0, 1],
      [1, 2],
      [2, 3],
      [3, 0],
    ]);
    expectNear(loop.vertices[1], [0, 1, 0]);
  });

  it('samples an open curve at both ends', () => {
    const line = sampleOpenCurve((u) => [1, u, 0], 3);
    expect(line.vertices).toHaveLength(4);
    expect(line.edges).toEqual([
      [0, 1],
      [1, 2],
      [2, 3],
    ]);
    expectNear(line.vertices[3], [Math.SQRT1_2, Math.SQRT1_2, 0]);
  });

  it('raises the indices of later networks when merging', () => {
    const a = sampleOpenCurve((u) => [1, u, 0], 1);
    const merged = mergeNetworks([a, a]);
    expect(merged.vertices).toHaveLength(4);
    expect(merged.edges).toEqual([
      [0, 1],
      [2, 3],
    ]);
  });
});

describe('rotations', () => {
  it.each([
    [rotateAboutX, [0, 1, 0], [0, 0, 1]],
    [rotateAboutY, [0, 0, 1], [1, 0, 0]],
    [rotateAboutZ, [1, 0, 0], [0, 1, 0]],
  ] as const)('turns a quarter right-handed (%#)', (rotate, from, to) => {
    expectNear(rotate(from, Math.PI / 2), to, 12);
  });
});

describe('seamCurve', () => {
  const angleFromZ = (p: Vec3, sign: number) => Math.acos(sign * p[2]);

  it.each([
    [-5, 0.22],
    [0, 0.22],
    [50, 0.47],
    [100, 0.72],
    [250, 0.72],
  ])('with curvature %d passes %d rad from the poles', (curvature, r) => {
    expect(angleFromZ(seamCurve(0, curvature), 1)).toBeCloseTo(r, 12);
    expect(angleFromZ(seamCurve(Math.PI, curvature), 1)).toBeCloseTo(r, 12);
    expect(angleFromZ(seamCurve(Math.PI / 2, curvature), -1)).toBeCloseTo(r, 12);
    expect(angleFromZ(seamCurve((3 * Math.PI) / 2, curvature), -1)).toBeCloseTo(r, 12);
  });

  it('gives the baseball seam turned π/5 about Y', () => {
    for (const theta of [0, 0.3, 2, 5]) expectNear(baseballCurve(theta, 40), rotateAboutY(seamCurve(theta, 40), Math.PI / 5), 14);
  });

  it('makes tennis and baseball differ only by the turn about X', () => {
    const tennis = seamNetwork(design({ seamPattern: 'tennis', seamCurvature: 30 }))!;
    const baseball = seamNetwork(design({ seamPattern: 'baseball', seamCurvature: 30 }))!;
    baseball.vertices.forEach((p, k) => {
      const expected = rotateAboutY(rotateAboutX(rotateAboutY(p, -Math.PI / 5), -0.46), Math.PI / 5);
      expectNear(tennis.vertices[k], expected, 12);
    });
  });
});

describe('basketball', () => {
  const network = seamNetwork(design({ seamPattern: 'basketball' }))!;
  const opposite = preferredViewDirection.map((x) => -x);

  it('crosses its two great circles at the view direction and its opposite', () => {
    expectNear(network.vertices[40], preferredViewDirection, 12);
    expectNear(network.vertices[200], preferredViewDirection, 12);
    expectNear(network.vertices[120], opposite, 12);
    expectNear(network.vertices[280], opposite, 12);
    expect(degrees(network).every((d) => d === 2)).toBe(true);
  });

  it('crosses the circles at right angles', () => {
    const t1 = network.vertices[41].map((x, k) => x - network.vertices[39][k]);
    const t2 = network.vertices[201].map((x, k) => x - network.vertices[199][k]);
    expect(dotProduct(t1, t2)).toBeCloseTo(0, 12);
  });
});

describe('volleyball', () => {
  it('shares the cube corner (1, 1, 1)/√3 between three faces as a junction', () => {
    const network = seamNetwork(design({ seamPattern: 'volleyball' }))!;
    const corner = network.vertices.findIndex((v) => v.every((x) => Math.abs(x - 1 / Math.sqrt(3)) < 1e-9));
    expect(corner).toBeGreaterThanOrEqual(0);
    expect(degrees(network)[corner]).toBe(3);
  });
});

describe('rugby', () => {
  it('ends its lace line at vertices 384 and 448', () => {
    const network = seamNetwork(design({ seamPattern: 'rugby' }))!;
    const degree = degrees(network);
    expect(degree[384]).toBe(1);
    expect(degree[448]).toBe(1);
    expectNear(network.vertices[384], [-0.38, 0, Math.sqrt(1 - 0.38 ** 2)], 12);
    expectNear(network.vertices[448], [0.38, 0, 0.925], 4);
  });
});

describe('football', () => {
  it('is the unturned football network', () => {
    expect(seamNetwork(design({ seamPattern: 'football' }))).toEqual(footballNetwork());
  });
});

describe('custom bands', () => {
  const loop = (fields: Partial<CustomBand>) => seamNetwork(design({ seamPattern: 'custom', customBands: [band(fields)] }))!;
  const latitudeSwing = (network: SphereNetwork) => Math.max(...network.vertices.map((v) => Math.asin(v[1])));

  it('with no turns and curvature 0 is the equator, starting at +X', () => {
    const network = loop({});
    expectNear(network.vertices[0], [1, 0, 0], 12);
    for (const v of network.vertices) expect(v[1]).toBeCloseTo(0, 12);
  });

  it.each([
    [-20, 0],
    [0, 0],
    [50, 0.41],
    [100, 0.82],
    [150, 0.82],
  ])('with curvature %d swings %d rad in latitude', (curvature, swing) => {
    expect(latitudeSwing(loop({ curvature }))).toBeCloseTo(swing, 3);
  });

  it('stays a great circle whatever its turns at curvature 0', () => {
    const network = loop({ rotation: 30, tilt: 50, curveAngle: -70 });
    const [a, b] = [network.vertices[0], network.vertices[48]];
    const normal = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    for (const v of network.vertices) expect(dotProduct(v, normal)).toBeCloseTo(0, 12);
  });

  it('turns about Z, then X, then Y', () => {
    // Sample 0 of a flat band is +X: curveAngle 90 takes it to +Y, tilt 90 to +Z, rotation 90 to +X.
    expectNear(loop({ curveAngle: 90, tilt: 90, rotation: 90 }).vertices[0], [1, 0, 0], 12);
    expectNear(loop({ curveAngle: 90, tilt: 90 }).vertices[0], [0, 0, 1], 12);
  });
});
