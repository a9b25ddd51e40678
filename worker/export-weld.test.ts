import { beforeAll, describe, expect, it } from 'vitest';
import { classifyEdges, firstVertexAtPosition, weldExportMesh } from './export-weld';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { weldCheck, weldsCleanly } from './testing/weld-check';

const cleanWeld = { degenerateTriangles: 0, openEdges: 0, pinchedEdges: 0, misorientedEdges: 0, pinchedVertices: 0, flatTriangles: 0 };

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

// An octahedron: north, south, then east, front, west and back around the equator.
const octahedronPoints = [
  [0, 0, 1],
  [0, 0, -1],
  [1, 0, 0],
  [0, 1, 0],
  [-1, 0, 0],
  [0, -1, 0],
];
const octahedronTriangles = [
  [0, 2, 3], [0, 3, 4], [0, 4, 5], [0, 5, 2],
  [1, 3, 2], [1, 4, 3], [1, 5, 4], [1, 2, 5],
];

/**
 * The north pole split in two vertices a hair apart, below the 32-bit
 * rounding: one keeps east, front and west, the other west, back and east,
 * and two thin triangles fill the edge between them.
 */
function splitPole(): { positions: Float32Array; indices: Uint32Array } {
  const points = [...octahedronPoints, [0, 0, 1 + 2 ** -30]];
  const triangles = [
    [0, 2, 3], [0, 3, 4], [6, 4, 5], [6, 5, 2],
    [0, 4, 6], [6, 2, 0],
    ...octahedronTriangles.slice(4),
  ];
  return { positions: new Float32Array(points.flat()), indices: new Uint32Array(triangles.flat()) };
}

/** Two tetrahedra on one base, each its own closed surface with its own base corners: a fin once welded. */
function twoTetrahedraOnOneBase(): { positions: Float32Array; indices: Uint32Array } {
  const base = [
    [0, 0, 0],
    [1, 0, 0],
    [0, 1, 0],
  ];
  const points = [...base, [0, 0, 1], ...base, [0, 0, -1]];
  const triangles = [
    // Up: base seen from below, then the three sides.
    [0, 2, 1], [0, 1, 3], [1, 2, 3], [2, 0, 3],
    // Down.
    [4, 5, 6], [4, 7, 5], [5, 7, 6], [6, 7, 4],
  ];
  return { positions: new Float32Array(points.flat()), indices: new Uint32Array(triangles.flat()) };
}

/** Two cubes sharing only one edge, each closed on its own: the edge ends up in four triangles. */
function cubesOnOneEdge(): { positions: Float32Array; indices: Uint32Array } {
  const a = kernel.Manifold.cube([1, 1, 1]);
  const b = kernel.Manifold.cube([1, 1, 1]).translate([1, 1, 0]);
  const meshes = [a.getMesh(), b.getMesh()];
  a.delete();
  b.delete();
  const offset = meshes[0].vertProperties.length / 3;
  return {
    positions: new Float32Array([...meshes[0].vertProperties, ...meshes[1].vertProperties]),
    indices: new Uint32Array([...meshes[0].triVerts, ...[...meshes[1].triVerts].map((v) => v + offset)]),
  };
}

describe('weldExportMesh', () => {
  it('leaves a mesh without shared positions as it is', () => {
    const sphere = kernel.Manifold.sphere(10, 24);
    const mesh = sphere.getMesh();
    sphere.delete();
    const outcome = weldExportMesh(mesh.vertProperties, mesh.triVerts);
    expect(outcome).toMatchObject({ keptTriangles: null, joinedVertices: 0, clean: true });
    expect(outcome.positions).toBe(mesh.vertProperties);
    expect(outcome.indices).toBe(mesh.triVerts);
  });

  it.each([
    ['an edge shorter than the 32-bit rounding', splitPole, { vertices: 6, triangles: 8, dropped: [4, 5] }],
    ['a fin of two faces on the same corners', twoTetrahedraOnOneBase, { vertices: 5, triangles: 6, dropped: [0, 4] }],
  ])('mends %s into the surface a reader sees', (_, fixture, expected) => {
    const { positions, indices } = fixture();
    // As written, a reader's weld finds faults.
    expect(weldsCleanly(weldCheck(positions, indices))).toBe(false);
    const outcome = weldExportMesh(positions, indices);
    expect(outcome.clean).toBe(true);
    expect(outcome.positions.length / 3).toBe(expected.vertices);
    expect(outcome.indices.length / 3).toBe(expected.triangles);
    const all = Array.from({ length: indices.length / 3 }, (_, t) => t);
    expect([...outcome.keptTriangles!]).toEqual(all.filter((t) => !expected.dropped.includes(t)));
    expect(weldCheck(outcome.positions, outcome.indices)).toMatchObject({
      vertices: expected.vertices,
      degenerateTriangles: 0,
      openEdges: 0,
      pinchedEdges: 0,
      misorientedEdges: 0,
    });
  });

  it('moves the copies of solids that touch along an edge apart, each along its own faces', () => {
    const { positions, indices } = cubesOnOneEdge();
    expect(weldCheck(positions, indices).pinchedEdges).toBe(1);
    const outcome = weldExportMesh(positions, indices);
    expect(outcome).toMatchObject({ clean: true, separatedVertices: 4, edges: { open: 0, unpaired: 0 } });
    expect(weldCheck(outcome.positions, outcome.indices)).toMatchObject({ vertices: 16, ...cleanWeld });
    // The shared edge runs along z at x = y = 1: each copy moves into its own cube, by less than a micrometre.
    const moved = [];
    for (let v = 0; v < 16; v++) {
      const [x, y] = [outcome.positions[3 * v] - 1, outcome.positions[3 * v + 1] - 1];
      if (x !== 0 && Math.abs(x) < 0.5 && Math.abs(y) < 0.5) moved.push(v < 8 ? [x, y] : [-x, -y]);
    }
    expect(moved).toHaveLength(4);
    for (const [x, y] of moved) {
      expect(Math.min(-x, -y)).toBeGreaterThan(0);
      expect(Math.hypot(x, y)).toBeLessThan(1e-3);
    }
  });

  // A unit cube whose top face (corners 4, 5, 7 and 4, 7, 6 around its diagonal 4–7) has the half 4, 5, 7
  // split at a point m of the diagonal, with a sliver (4, m, 7) along it: m on the diagonal, or a rounding
  // step across it into the other half, or away from it.
  it.each([
    ['on the edge: no area', 0],
    ['a step into the other half: turned over', -1],
    ['a step away from the other half: facing as it should', 1],
  ])('mends a sliver whose apex lies %s', (_, side) => {
    const step = 2 ** -24;
    const corners = Array.from({ length: 8 }, (_, i) => [i & 1, (i >> 1) & 1, (i >> 2) & 1]);
    const m = [0.5 + side * step, 0.5 - side * step, 1];
    const positions = new Float32Array([...corners.flat(), ...m]);
    const triangles = [
      [0, 2, 3], [0, 3, 1], [0, 1, 5], [0, 5, 4], [1, 3, 7], [1, 7, 5],
      [3, 2, 6], [3, 6, 7], [2, 0, 4], [2, 4, 6],
      [4, 7, 6], [4, 5, 8], [8, 5, 7], [4, 8, 7],
    ];
    const indices = new Uint32Array(triangles.flat());
    expect(weldCheck(positions, indices)).toMatchObject({ ...cleanWeld, flatTriangles: side === 0 ? 1 : 0 });
    const outcome = weldExportMesh(positions, indices);
    expect(outcome.clean).toBe(true);
    expect(weldCheck(outcome.positions, outcome.indices)).toMatchObject(cleanWeld);
    if (side <= 0) {
      // The sliver's place holds half of the triangle beyond its long edge, and keeps that one's material.
      expect(outcome.keptTriangles![13]).toBe(10);
    } else {
      expect(outcome.keptTriangles).toBeNull();
    }
  });

  it('splits a vertex where two solids meet only at that point, each copy moved into its own solid', () => {
    // Two tetrahedra on one shared apex vertex 0, one above and one below it.
    const points = [[0, 0, 0], [1, 0, 1], [0, 1, 1], [1, 1, 1], [-1, 0, -1], [0, -1, -1], [-1, -1, -1]];
    const triangles = [
      [0, 1, 2], [0, 2, 3], [0, 3, 1], [1, 3, 2],
      [0, 4, 5], [0, 5, 6], [0, 6, 4], [4, 6, 5],
    ];
    const positions = new Float32Array(points.flat());
    const indices = new Uint32Array(triangles.flat());
    // Each tetrahedron is closed and wound consistently; only the shared apex is at fault.
    expect(classifyEdges(indices, 7).unpaired).toBe(0);
    expect(weldCheck(positions, indices).pinchedVertices).toBe(1);
    const outcome = weldExportMesh(positions, indices);
    expect(outcome).toMatchObject({ clean: true, separatedVertices: 2 });
    expect(weldCheck(outcome.positions, outcome.indices)).toMatchObject({ vertices: 8, ...cleanWeld });
    // Each copy of the apex lies inside its own tetrahedron's cone, by less than a micrometre.
    const apexes = Array.from({ length: 8 }, (_, v) => [...outcome.positions.subarray(3 * v, 3 * v + 3)]).filter((p) => Math.hypot(...p) < 1e-3);
    expect(apexes.map((p) => Math.sign(p[2])).sort()).toEqual([-1, 1]);
  });

  it('keeps a mesh it cannot close as it is and counts its edges as a reader welds them', () => {
    const positions = new Float32Array([...octahedronPoints, [0, 0, 1]].flat());
    // A face missing, and another on a second copy of the north pole: moving copies cannot close it.
    const triangles = [[6, 2, 3], ...octahedronTriangles.slice(1, 4), ...octahedronTriangles.slice(5)];
    const indices = new Uint32Array(triangles.flat());
    const outcome = weldExportMesh(positions, indices);
    expect(outcome).toMatchObject({ clean: false, keptTriangles: null, joinedVertices: 1 });
    expect(outcome.positions).toBe(positions);
    expect(outcome.edges).toEqual(classifyEdges(indices.map((v) => (v === 6 ? 0 : v))));
    expect(outcome.edges.unpaired).toBeGreaterThan(0);
  });

  it('joins +0 and −0 as one position', () => {
    const { first, joined } = firstVertexAtPosition(new Float32Array([0, 1, 2, -0, 1, 2, 0, 1, 3]));
    expect([...first]).toEqual([0, 0, 2]);
    expect(joined).toBe(1);
  });
});

describe('classifyEdges', () => {
  it.each([
    ['a closed octahedron', octahedronTriangles, { open: 0, unpaired: 0 }],
    ['one face missing: its three edges are open', octahedronTriangles.slice(1), { open: 3, unpaired: 3 }],
    ['one face turned over: its three edges run the same way twice', [[0, 3, 2], ...octahedronTriangles.slice(1)], { open: 0, unpaired: 3 }],
    ['a face with two equal corners', [...octahedronTriangles, [0, 0, 1]], { open: 1, unpaired: 1 }],
  ])('%s', (_, triangles, counts) => {
    expect(classifyEdges(triangles.flat(), 6)).toEqual(counts);
    expect(classifyEdges(triangles.flat())).toEqual(counts);
  });
});
