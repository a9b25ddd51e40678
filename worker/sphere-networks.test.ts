import { describe, expect, it } from 'vitest';
import { defaultParameters } from '../web/model/parameters';
import {
  chooseNetwork,
  dualNetwork,
  faceCentres,
  footballNetwork,
  geodesicSphere,
  hexagonCells,
  icosahedron,
  orientNetwork,
  tangentBasis,
  tangentPolygon,
  triangleCells,
  uniqueEdges,
  type SphereNetwork,
} from './sphere-networks';
import { crossProduct, dotProduct, subtractVectors, type Vec3 } from './vectors';

const degreesPerRadian = 180 / Math.PI;

function degreeHistogram(network: SphereNetwork): Record<number, number> {
  const degree = new Array<number>(network.vertices.length).fill(0);
  for (const [a, b] of network.edges) {
    degree[a]++;
    degree[b]++;
  }
  const histogram: Record<number, number> = {};
  for (const d of degree) histogram[d] = (histogram[d] ?? 0) + 1;
  return histogram;
}

function expectUnit(vertices: readonly Vec3[]) {
  for (const v of vertices) expect(Math.abs(Math.hypot(...v) - 1)).toBeLessThan(1e-12);
}

/** Positive when a, b, c run counter-clockwise seen from outside the sphere. */
function turnSeenFromOutside(a: Vec3, b: Vec3, c: Vec3): number {
  const outward = [a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]];
  return dotProduct(crossProduct(subtractVectors(b, a), subtractVectors(c, a)), outward);
}

function highest(network: SphereNetwork, axis: readonly number[]): number {
  return Math.max(...network.vertices.map((v) => dotProduct(v, axis)));
}

/** The turn, in degrees, that brings the highest vertex along the axis onto it. */
function orientationTurn(network: SphereNetwork, axis: readonly number[]): number {
  return Math.acos(Math.min(1, highest(network, axis))) * degreesPerRadian;
}

const triangleNetwork = (f: number): SphereNetwork => {
  const t = geodesicSphere(f);
  return { vertices: t.vertices, edges: uniqueEdges(t.faces) };
};

describe('geodesic sphere and its networks, by frequency', () => {
  // Turns of the geodesic and the dual network onto +Y.
  const turns: [number, number, number][] = [
    [1, 31.72, 20.91],
    [2, 0, 20.1],
    [3, 11.64, 7.03],
    [4, 0, 10.27],
    [5, 7.05, 4.09],
    [6, 0, 6.72],
    [7, 5.05, 2.87],
    [8, 0, 4.98],
  ];

  describe.each(turns)('frequency %i', (f, geodesicTurn, dualTurn) => {
    const t = geodesicSphere(f);

    it('has 10f² + 2 unit vertices, 20f² counter-clockwise faces and 30f² edges', () => {
      expect(t.vertices).toHaveLength(10 * f * f + 2);
      expect(t.faces).toHaveLength(20 * f * f);
      expectUnit(t.vertices);
      for (const [a, b, c] of t.faces) expect(turnSeenFromOutside(t.vertices[a], t.vertices[b], t.vertices[c])).toBeGreaterThan(0);
      const edges = uniqueEdges(t.faces);
      expect(edges).toHaveLength(30 * f * f);
      for (const [a, b] of edges) expect(a).toBeLessThan(b);
      const histogram = degreeHistogram({ vertices: t.vertices, edges });
      expect(histogram[5]).toBe(12);
      expect(histogram[6] ?? 0).toBe(10 * f * f + 2 - 12);
    });

    it('has a dual network of 20f² unit vertices and 30f² edges, all of degree 3', () => {
      const dual = dualNetwork(t);
      expect(dual.vertices).toHaveLength(20 * f * f);
      expect(dual.edges).toHaveLength(30 * f * f);
      expectUnit(dual.vertices);
      expect(degreeHistogram(dual)).toEqual({ 3: 20 * f * f });
      expect(dual.vertices).toEqual(faceCentres(t));
    });

    it('gives one counter-clockwise cell per vertex, 12 of them pentagons', () => {
      const cells = hexagonCells(t);
      expect(cells).toHaveLength(t.vertices.length);
      expect(cells.filter((c) => c.boundary.length === 5)).toHaveLength(12);
      expect(cells.filter((c) => c.boundary.length === 6)).toHaveLength(t.vertices.length - 12);
      for (const cell of cells) {
        const polygon = tangentPolygon(cell, 1);
        for (let k = 0; k < polygon.length; k++) {
          const [x0, y0] = polygon[k];
          const [x1, y1] = polygon[(k + 1) % polygon.length];
          expect(x0 * y1 - x1 * y0).toBeGreaterThan(0);
        }
      }
    });

    it('gives one counter-clockwise triangle cell per face', () => {
      const cells = triangleCells(t);
      expect(cells).toHaveLength(t.faces.length);
      for (const { normal, boundary } of cells) {
        expect(turnSeenFromOutside(boundary[0], boundary[1], boundary[2])).toBeGreaterThan(0);
        expect(Math.hypot(...normal)).toBeCloseTo(1, 12);
      }
    });

    it.each([
      ['sphere', [0, 1, 0]],
      ['rugby', [1, 0, 0]],
    ] as const)('turns onto the axis of a %s ball by the expected angles', (shape, axis) => {
      const geodesic = triangleNetwork(f);
      const dual = dualNetwork(t);
      expect(orientationTurn(geodesic, axis)).toBeCloseTo(geodesicTurn, 2);
      expect(orientationTurn(dual, axis)).toBeCloseTo(dualTurn, 2);
      for (const network of [geodesic, dual]) {
        const turned = orientNetwork(network, { shape });
        expect(highest(turned, axis)).toBeCloseTo(1, 12);
        expect(turned.edges).toEqual(network.edges);
        expectUnit(turned.vertices);
        // A rotation keeps every arc.
        for (const [a, b] of network.edges.slice(0, 50)) {
          expect(dotProduct(turned.vertices[a], turned.vertices[b])).toBeCloseTo(dotProduct(network.vertices[a], network.vertices[b]), 12);
        }
      }
    });
  });
});

describe('geodesicSphere', () => {
  it('at frequency 1 is the icosahedron renumbered 0, 11, 5, 1, 7, 10, 9, 4, 2, 6, 8, 3', () => {
    const ico = icosahedron();
    const t = geodesicSphere(1);
    const order = [0, 11, 5, 1, 7, 10, 9, 4, 2, 6, 8, 3];
    order.forEach((original, k) => {
      t.vertices[k].forEach((value, axis) => expect(value).toBeCloseTo(ico.vertices[original][axis], 12));
    });
    expect(t.faces.map((face) => face.map((i) => order[i]))).toEqual(ico.faces);
  });

  it.each([
    [0, 12],
    [0.4, 12],
    [1.5, 42],
    [2.5, 92],
    [-3, 12],
  ])('takes frequency %d as %i vertices', (frequency, count) => {
    expect(geodesicSphere(frequency).vertices).toHaveLength(count);
  });

  it('shares every point met again from a neighbouring face', () => {
    const t = geodesicSphere(5);
    const keys = new Set(t.vertices.map((v) => v.map((x) => x.toFixed(6)).join()));
    expect(keys.size).toBe(t.vertices.length);
  });
});

describe('icosahedron and its dual', () => {
  it('is the dodecahedron at frequency 1: 20 vertices, 30 edges of equal arc', () => {
    const dual = dualNetwork(icosahedron());
    const arcs = dual.edges.map(([a, b]) => Math.acos(dotProduct(dual.vertices[a], dual.vertices[b])));
    for (const arc of arcs) expect(arc).toBeCloseTo(arcs[0], 12);
  });
});

describe('tangentBasis', () => {
  const atZ = (z: number): Vec3 => [0, Math.sqrt(1 - z * z), z];

  it.each([
    ['exactly 0.9', atZ(0.9), 1],
    ['−0.9', atZ(-0.9), 1],
    ['just below 0.9', atZ(0.9 - 1e-9), 2],
    ['0', [1, 0, 0] as Vec3, 2],
  ])('with |z| %s uses the matching reference axis', (_, normal, zeroAxis) => {
    const [u, v] = tangentBasis(normal);
    // u = h × n is perpendicular to the reference axis h.
    expect(u[zeroAxis]).toBeCloseTo(0, 12);
    crossProduct(u, v).forEach((value, axis) => expect(value).toBeCloseTo(normal[axis], 12));
    expect(dotProduct(u, normal)).toBeCloseTo(0, 12);
    expect(dotProduct(v, normal)).toBeCloseTo(0, 12);
  });

  it('projects corners into the tangent plane in millimetres', () => {
    const polygon = tangentPolygon({ normal: [0, 0, 1], boundary: [[0.6, 0, 0.8], [0, -0.6, 0.8]] }, 10);
    expect(polygon[0][0]).toBeCloseTo(6, 12);
    expect(polygon[0][1]).toBeCloseTo(0, 12);
    expect(polygon[1][0]).toBeCloseTo(0, 12);
    expect(polygon[1][1]).toBeCloseTo(-6, 12);
  });
});

describe('footballNetwork', () => {
  const network = footballNetwork();

  it('has 60 unit vertices and 90 edges, every vertex of degree 3', () => {
    expect(network.vertices).toHaveLength(60);
    expect(network.edges).toHaveLength(90);
    expectUnit(network.vertices);
    expect(degreeHistogram(network)).toEqual({ 3: 60 });
  });

  it('spans the same arc of about 23.28° on every edge', () => {
    for (const [a, b] of network.edges) {
      expect(Math.acos(dotProduct(network.vertices[a], network.vertices[b])) * degreesPerRadian).toBeCloseTo(23.28, 2);
    }
  });

  it('turns by about 11.64° onto +Y', () => {
    expect(orientationTurn(network, [0, 1, 0])).toBeCloseTo(11.64, 2);
  });
});

describe('orientNetwork', () => {
  it('returns a network without vertices unchanged', () => {
    const empty: SphereNetwork = { vertices: [], edges: [] };
    expect(orientNetwork(empty, { shape: 'sphere' })).toBe(empty);
  });

  it('turns the earliest of equally high vertices onto the axis', () => {
    // Icosahedron vertices 0 and 1 are equally high; 0 comes first (and stays first at frequency 1).
    const turned = orientNetwork(triangleNetwork(1), { shape: 'sphere' });
    turned.vertices[0].forEach((value, axis) => expect(value).toBeCloseTo([0, 1, 0][axis], 12));
  });
});

describe('chooseNetwork', () => {
  const base = { ...defaultParameters };

  it.each([
    ['football seams, any frequency and pattern', { seamPattern: 'football', cellFrequency: 7, pattern: 'triangles' }, 60, 90],
    ['triangles at frequency 3', { seamPattern: 'none', cellFrequency: 3, pattern: 'triangles' }, 92, 270],
    ['hexagons at frequency 3', { seamPattern: 'tennis', cellFrequency: 3, pattern: 'hexagons' }, 180, 270],
    ['no pattern at frequency 2.5', { seamPattern: 'none', cellFrequency: 2.5, pattern: 'none' }, 92, 270],
    ['frequency 12 as 8', { seamPattern: 'none', cellFrequency: 12, pattern: 'triangles' }, 642, 1920],
    ['frequency 0 as 1', { seamPattern: 'none', cellFrequency: 0, pattern: 'hexagons' }, 20, 30],
  ] as const)('%s', (_, keys, vertices, edges) => {
    const network = chooseNetwork({ ...base, ...keys });
    expect(network.vertices).toHaveLength(vertices);
    expect(network.edges).toHaveLength(edges);
    expect(highest(network, [0, 1, 0])).toBeCloseTo(1, 12);
  });

  it('turns the rugby lattice onto +X', () => {
    const network = chooseNetwork({ ...base, shape: 'rugby', cellFrequency: 3, pattern: 'hexagons' });
    expect(highest(network, [1, 0, 0])).toBeCloseTo(1, 12);
  });
});
