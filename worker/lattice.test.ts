import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { defaultParameters } from '../web/model/parameters';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { buildLatticeStruts, coveredShell, latticePlan } from './lattice';
import { rippledLattice } from './lattice-ripples';
import { mergeNetworks, sampleClosedCurve, sampleOpenCurve } from './seam-curves';
import { release } from './solids';
import { chooseNetwork, dualNetwork, footballNetwork, geodesicSphere, uniqueEdges, type SphereNetwork } from './sphere-networks';
import { dotProduct, normalizeVector, type Vec3 } from './vectors';

const triangleNetwork = (f: number): SphereNetwork => {
  const t = geodesicSphere(f);
  return { vertices: t.vertices, edges: uniqueEdges(t.faces) };
};

describe('latticePlan', () => {
  it.each([
    ['triangle f1', 5, triangleNetwork(1)],
    ['triangle f2', 3, triangleNetwork(2)],
    ['triangle f3', 2, triangleNetwork(3)],
    ['triangle f8', 2, triangleNetwork(8)],
    ['hexagon f1', 4, dualNetwork(geodesicSphere(1))],
    ['hexagon f2', 2, dualNetwork(geodesicSphere(2))],
    ['hexagon f8', 2, dualNetwork(geodesicSphere(8))],
    ['football', 2, footballNetwork()],
  ])('cuts every %s edge into %i chords and shares the nodes', (_, pieces, network) => {
    const plan = latticePlan(network, 30);
    expect(plan.struts).toHaveLength(network.edges.length * pieces);
    expect(plan.nodes).toHaveLength(network.vertices.length + network.edges.length * (pieces - 1));
    expect(plan.arcs.every((arc) => arc.length === pieces + 1)).toBe(true);
    for (const [a] of plan.struts) expect(Math.hypot(...a)).toBeCloseTo(30, 9);
    // Every chord spans at most π/14 of arc.
    for (const [a, b] of plan.struts) expect(Math.acos(dotProduct(a, b) / 900)).toBeLessThanOrEqual(Math.PI / 14 + 1e-12);
  });

  it('numbers the nodes of f = 1 as 12 vertices and 120 arc points', () => {
    const plan = latticePlan(triangleNetwork(1), 10);
    expect(plan.struts).toHaveLength(150);
    expect(plan.nodes).toHaveLength(132);
  });

  it('unites points that agree to 6 decimals in millimetres', () => {
    const network: SphereNetwork = {
      vertices: [
        [1, 0, 0],
        [0, 1, 0],
        [1, 0, 1e-10],
        [0, 0, 1],
      ],
      edges: [
        [0, 1],
        [2, 3],
      ],
    };
    const plan = latticePlan(network, 10);
    // Both quarter circles take 7 chords; their first points fall together.
    expect(plan.nodes).toHaveLength(8 + 8 - 1);
    expect(plan.arcs[1][0]).toBe(plan.arcs[0][0]);
    // The later point replaces the stored one.
    expect(plan.nodes[0][2]).toBeGreaterThan(0);
  });
});

describe('buildLatticeStruts with the kernel', () => {
  let kernel: MeshKernel;
  beforeAll(async () => {
    kernel = await loadMeshKernel();
  });

  interface Measure {
    volume: number;
    genus: number;
    parts: number;
    status: string;
  }

  function measure(solid: Manifold): Measure {
    const parts = solid.decompose();
    const result = { volume: solid.volume(), genus: solid.genus(), parts: parts.length, status: solid.status() };
    release(solid, ...parts);
    return result;
  }

  const arcNetwork = (points: Vec3[], edges: [number, number][]): SphereNetwork => ({
    vertices: points.map((p) => normalizeVector(p)),
    edges,
  });

  /** Like the rugby seams, coarser: circles crossing at ±X, and an open arc over +Z along the second. */
  const crossingCircles = (): SphereNetwork =>
    mergeNetworks([
      sampleClosedCurve((e) => [Math.cos(e), Math.sin(e), 0], 24),
      sampleClosedCurve((e) => [Math.cos(e), 0, Math.sin(e)], 24),
      sampleOpenCurve((u) => {
        const x = -0.38 + 0.76 * u;
        return [x, 0, Math.sqrt(1 - x * x)];
      }, 4),
    ]);

  // Tube construction against the plain union of cylinders and balls.
  it.each([
    ['triangles f1', triangleNetwork(1), 20, 1.2, 12],
    ['hexagons f2', dualNetwork(geodesicSphere(2)), 20, 1.5, 12],
    ['hexagons f1 with thick struts', dualNetwork(geodesicSphere(1)), 12, 4, 12],
    ['football', footballNetwork(), 20, 1, 12],
    ['one arc with two free ends', arcNetwork([[1, 0, 0], [0, 1, 0]], [[0, 1]]), 20, 1.5, 20],
    ['a path with a right-angled corner', arcNetwork([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [[0, 1], [1, 2]]), 20, 1.5, 20],
    ['edges run backwards', { ...triangleNetwork(1), edges: triangleNetwork(1).edges.map(([a, b]) => [b, a] as [number, number]) }, 20, 1.2, 12],
    ['two crossing circles and an arc lying on one of them', crossingCircles(), 20, 1, 12],
    ['chords too short for their bends', arcNetwork([[1, 0, 0], [1, 0.03, 0], [1, 0.06, 0.004]], [[0, 1], [1, 2]]), 10, 2, 12],
  ])('%s: the same solid as the plain union', (_, network, radius, strutRadius, segments) => {
    const tubes = measure(buildLatticeStruts(kernel, network, radius, strutRadius, segments));
    const plain = measure(buildLatticeStruts(kernel, network, radius, strutRadius, segments, 'pieces'));
    expect(tubes.status).toBe('NoError');
    expect(tubes.parts).toBe(plain.parts);
    expect(tubes.genus).toBe(plain.genus);
    expect(plain.volume).toBeGreaterThan(0);
    // Both are tessellations of the same struts and balls.
    expect(Math.abs(tubes.volume - plain.volume) / plain.volume).toBeLessThan(0.005);
  });

  // Struts much wider than the cells fill a plain shell; narrower ones, or coarse cells, do not.
  it.each([
    ['triangles f8, struts reaching half way in', triangleNetwork(8), 10, 5, 12, { inner: 5, outer: 15 }],
    ['hexagons f8, struts reaching the centre', dualNetwork(geodesicSphere(8)), 5, 5, 12, { inner: 0, outer: 10 }],
    ['hexagons f3 at the same size: the cells ripple the surface', dualNetwork(geodesicSphere(3)), 5, 5, 12, null],
    ['triangles f8 with thin struts', triangleNetwork(8), 10, 0.3, 12, null],
    ['hexagons f8 at standard: a finer tolerance', dualNetwork(geodesicSphere(8)), 10, 5, 20, null],
    ['football: coarse cells', footballNetwork(), 5, 5, 12, null],
  ])('%s', (_, network, radius, strutRadius, segments, shell) => {
    const found = coveredShell(network, radius, strutRadius, segments);
    if (!shell) {
      expect(found).toBeNull();
      return;
    }
    expect(found).toMatchObject(shell);
    const result = measure(buildLatticeStruts(kernel, network, radius, strutRadius, segments));
    // The kernel splits a closed cavity off as a part of its own.
    expect(result).toMatchObject({ status: 'NoError', parts: shell.inner > 0 ? 2 : 1, genus: shell.inner > 0 ? -1 : 0 });
    // Round struts fill the shell to within their tessellation error; the built spheres a little less.
    const full = (4 / 3) * Math.PI * (shell.outer ** 3 - shell.inner ** 3);
    expect(result.volume / full).toBeGreaterThan(0.985);
    expect(result.volume / full).toBeLessThan(1);
  });

  // Struts that close every cell but ripple past their tessellation error: their union written directly.
  it.each([
    ['triangles f3, a shell', triangleNetwork(3), 10, 3, 20, { parts: 2, genus: -1 }],
    ['triangles f4, reaching past the centre: a full ball', triangleNetwork(4), 4, 4.5, 12, { parts: 1, genus: 0 }],
    ['triangles f3 with thin struts: open cells', triangleNetwork(3), 10, 1, 12, null],
    ['hexagons f3 that barely close their cells: rays sampled twice as finely', dualNetwork(geodesicSphere(3)), 10, 2.5, 12, { parts: 2, genus: -1 }],
  ])('%s', (_, network, radius, strutRadius, segments, shape) => {
    const solid = rippledLattice(kernel, network, latticePlan(network, radius).struts, strutRadius, segments);
    if (!shape) {
      expect(solid).toBeNull();
      return;
    }
    const result = measure(solid!);
    expect(result).toMatchObject({ status: 'NoError', ...shape });
    // The default construction takes it where the plain shell does not hold the ripples.
    const fitted = measure(buildLatticeStruts(kernel, network, radius, strutRadius, segments, 'enveloped'));
    if (!coveredShell(network, radius, strutRadius, segments)) expect(fitted.volume).toBe(result.volume);
    if (segments === 20) {
      const plain = measure(buildLatticeStruts(kernel, network, radius, strutRadius, segments, 'pieces'));
      expect(plain).toMatchObject(shape);
      // Round struts hold a little more than their 20-sided tessellation.
      expect(result.volume / plain.volume).toBeGreaterThan(1);
      expect(result.volume / plain.volume).toBeLessThan(1.015);
    } else {
      expect(result.volume).toBeLessThan((4 / 3) * Math.PI * (radius + strutRadius) ** 3);
    }
  });

  it('builds a lattice of one part whose genus counts its cells', () => {
    const network = chooseNetwork({ ...defaultParameters, pattern: 'hexagons', cellFrequency: 3 });
    const result = measure(buildLatticeStruts(kernel, network, 34.8, 1.2, 12));
    expect(result).toMatchObject({ status: 'NoError', parts: 1, genus: 91 });
  });

  it('fails with the no-geometry sentence for a network without edges', () => {
    expect(() => buildLatticeStruts(kernel, { vertices: [[1, 0, 0]], edges: [] }, 10, 1, 12)).toThrow(
      'The selected settings produced no printable geometry.',
    );
  });
});
