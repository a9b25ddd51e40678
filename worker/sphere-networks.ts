/**
 * Unit-sphere layouts the ball's structures follow: the icosahedron, its
 * geodesic subdivision, edge lists, the dual network, pattern cells with
 * their tangent frames, the football network, and the choice and
 * orientation of the lattice network. Plain arithmetic on unit vectors;
 * the solids built along these layouts live with their builders.
 */
import { builtCellFrequency } from '../web/model/built-values';
import type { DesignParameters } from '../web/model/parameters';
import { addVectors, crossProduct, dotProduct, normalizeVector, scaleVector, type Vec3 } from './vectors';

/** A triangulated unit sphere; every face counter-clockwise seen from outside. */
export interface Tessellation {
  vertices: Vec3[];
  faces: [number, number, number][];
}

/** Unit vertices joined by edges; no faces. */
export interface SphereNetwork {
  vertices: Vec3[];
  edges: [number, number][];
}

/** One pattern cell: its centre direction and its corners in order around it. */
export interface SurfaceCell {
  normal: Vec3;
  boundary: Vec3[];
}

const PHI = (1 + Math.sqrt(5)) / 2;

const icosahedronVertices: readonly Vec3[] = (
  [
    [-1, PHI, 0],
    [1, PHI, 0],
    [-1, -PHI, 0],
    [1, -PHI, 0],
    [0, -1, PHI],
    [0, 1, PHI],
    [0, -1, -PHI],
    [0, 1, -PHI],
    [PHI, 0, -1],
    [PHI, 0, 1],
    [-PHI, 0, -1],
    [-PHI, 0, 1],
  ] as Vec3[]
).map((v) => normalizeVector(v));

const icosahedronFaces: readonly [number, number, number][] = [
  [0, 11, 5], [0, 5, 1], [0, 1, 7], [0, 7, 10], [0, 10, 11],
  [1, 5, 9], [5, 11, 4], [11, 10, 2], [10, 7, 6], [7, 1, 8],
  [3, 9, 4], [3, 4, 2], [3, 2, 6], [3, 6, 8], [3, 8, 9],
  [4, 9, 5], [2, 4, 11], [6, 2, 10], [8, 6, 7], [9, 8, 1],
];

export function icosahedron(): Tessellation {
  return {
    vertices: icosahedronVertices.map((v) => [...v] as Vec3),
    faces: icosahedronFaces.map((f) => [...f] as [number, number, number]),
  };
}

/** Key of a point after rounding each coordinate to the given decimal places. */
export function roundedKey(p: readonly number[], decimals: number): string {
  const scale = 10 ** decimals;
  // `+ 0` folds −0 into 0 so that both roundings of a tiny value agree.
  return `${Math.round(p[0] * scale) + 0},${Math.round(p[1] * scale) + 0},${Math.round(p[2] * scale) + 0}`;
}

/** Geodesic subdivision of the icosahedron: 10f² + 2 vertices and 20f² faces. */
export function geodesicSphere(frequency: number): Tessellation {
  const f = Math.max(1, Math.round(frequency));
  const vertices: Vec3[] = [];
  const faces: [number, number, number][] = [];
  const lookup = new Map<string, number>();
  const vertexFor = (p: Vec3): number => {
    const q = normalizeVector(p);
    const key = roundedKey(q, 9);
    let index = lookup.get(key);
    if (index === undefined) {
      index = vertices.length;
      vertices.push(q);
      lookup.set(key, index);
    }
    return index;
  };
  for (const [ia, ib, ic] of icosahedronFaces) {
    const a = icosahedronVertices[ia];
    const b = icosahedronVertices[ib];
    const c = icosahedronVertices[ic];
    const added = new Map<number, number>();
    const point = (i: number, j: number): number => {
      const slot = i * (f + 1) + j;
      let index = added.get(slot);
      if (index === undefined) {
        const k = f - i - j;
        index = vertexFor([
          (a[0] * k + b[0] * i + c[0] * j) / f,
          (a[1] * k + b[1] * i + c[1] * j) / f,
          (a[2] * k + b[2] * i + c[2] * j) / f,
        ]);
        added.set(slot, index);
      }
      return index;
    };
    for (let i = 0; i < f; i++) {
      for (let j = 0; j < f - i; j++) {
        const p00 = point(i, j);
        const p10 = point(i + 1, j);
        const p01 = point(i, j + 1);
        faces.push([p00, p10, p01]);
        if (i + j < f - 1) {
          const p11 = point(i + 1, j + 1);
          faces.push([p10, p11, p01]);
        }
      }
    }
  }
  return { vertices, faces };
}

function pairKey(a: number, b: number): number {
  return a < b ? a * 0x100000000 + b : b * 0x100000000 + a;
}

/** Every unordered edge of the faces once, smaller index first, in order of first appearance. */
export function uniqueEdges(faces: readonly (readonly number[])[]): [number, number][] {
  const seen = new Set<number>();
  const edges: [number, number][] = [];
  for (const [a, b, c] of faces) {
    for (const [p, q] of [[a, b], [b, c], [c, a]]) {
      const key = pairKey(p, q);
      if (seen.has(key)) continue;
      seen.add(key);
      edges.push(p < q ? [p, q] : [q, p]);
    }
  }
  return edges;
}

function faceCentre(t: Tessellation, [a, b, c]: readonly number[]): Vec3 {
  return normalizeVector(addVectors(addVectors(t.vertices[a], t.vertices[b]), t.vertices[c]));
}

export function faceCentres(t: Tessellation): Vec3[] {
  return t.faces.map((face) => faceCentre(t, face));
}

/** The network on the face centres, joining faces that share an edge. */
export function dualNetwork(t: Tessellation): SphereNetwork {
  const vertices = faceCentres(t);
  const facesOfEdge = new Map<number, number[]>();
  t.faces.forEach(([a, b, c], k) => {
    for (const [p, q] of [[a, b], [b, c], [c, a]]) {
      const key = pairKey(p, q);
      const list = facesOfEdge.get(key);
      if (list) list.push(k);
      else facesOfEdge.set(key, [k]);
    }
  });
  const edges: [number, number][] = [];
  // A Map iterates in insertion order: the order of first appearance.
  for (const list of facesOfEdge.values()) if (list.length === 2) edges.push([list[0], list[1]]);
  return { vertices, edges };
}

/** Two unit tangents (u, v) with (u, v, n) right-handed. */
export function tangentBasis(normal: readonly number[]): [Vec3, Vec3] {
  const reference: Vec3 = Math.abs(normal[2]) < 0.9 ? [0, 0, 1] : [0, 1, 0];
  const u = normalizeVector(crossProduct(reference, normal));
  const v = normalizeVector(crossProduct(normal, u));
  return [u, v];
}

/** The cell's corners, scaled to the radius, as 2D points in its tangent plane. */
export function tangentPolygon(cell: SurfaceCell, radius: number): [number, number][] {
  const [u, v] = tangentBasis(cell.normal);
  return cell.boundary.map((p) => {
    const q = scaleVector(p, radius);
    return [dotProduct(q, u), dotProduct(q, v)];
  });
}

export function triangleCells(t: Tessellation): SurfaceCell[] {
  return t.faces.map((face) => ({
    normal: faceCentre(t, face),
    boundary: face.map((i) => [...t.vertices[i]] as Vec3),
  }));
}

/** One cell per vertex, its corners the centres of the faces around it. */
export function hexagonCells(t: Tessellation): SurfaceCell[] {
  const centres = faceCentres(t);
  const facesOfVertex: number[][] = t.vertices.map(() => []);
  t.faces.forEach((face, k) => {
    for (const i of face) facesOfVertex[i].push(k);
  });
  return t.vertices.map((vertex, i) => {
    const [u, v] = tangentBasis(vertex);
    const corners = facesOfVertex[i].map((k) => {
      const p = centres[k];
      return { p, angle: Math.atan2(dotProduct(p, v), dotProduct(p, u)) };
    });
    corners.sort((x, y) => x.angle - y.angle);
    return { normal: [...vertex] as Vec3, boundary: corners.map((c) => [...c.p] as Vec3) };
  });
}

/** The seams of the 32-panel football: 60 vertices, 90 edges. */
export function footballNetwork(): SphereNetwork {
  const vertices: Vec3[] = [];
  const pointIndex = new Map<number, number>();
  const point = (x: number, y: number): number => {
    const key = x * 12 + y;
    let index = pointIndex.get(key);
    if (index === undefined) {
      const a = icosahedronVertices[x];
      const b = icosahedronVertices[y];
      index = vertices.length;
      vertices.push(normalizeVector([a[0] * 2 + b[0], a[1] * 2 + b[1], a[2] * 2 + b[2]]));
      pointIndex.set(key, index);
    }
    return index;
  };
  const edges: [number, number][] = [];
  const seen = new Set<number>();
  for (const [a, b, c] of icosahedronFaces) {
    const ring = [point(a, b), point(b, a), point(b, c), point(c, b), point(c, a), point(a, c)];
    for (let k = 0; k < 6; k++) {
      const p = ring[k];
      const q = ring[(k + 1) % 6];
      const key = pairKey(p, q);
      if (seen.has(key)) continue;
      seen.add(key);
      edges.push([p, q]);
    }
  }
  return { vertices, edges };
}

/**
 * Turns v about the unit axis by the angle given by its cosine and sine
 * (Rodrigues' formula).
 */
export function rotateAbout(v: readonly number[], axis: readonly number[], cos: number, sin: number): Vec3 {
  const k = axis;
  const kv = dotProduct(k, v);
  const kxv = crossProduct(k, v);
  return [
    v[0] * cos + kxv[0] * sin + k[0] * kv * (1 - cos),
    v[1] * cos + kxv[1] * sin + k[1] * kv * (1 - cos),
    v[2] * cos + kxv[2] * sin + k[2] * kv * (1 - cos),
  ];
}

type OrientationKeys = Pick<DesignParameters, 'shape'>;

/**
 * The network turned so that its highest vertex along the ball's axis
 * (+X for rugby, +Y otherwise) lies on that axis; the earliest vertex wins
 * a tie.
 */
export function orientNetwork(network: SphereNetwork, parameters: OrientationKeys): SphereNetwork {
  if (network.vertices.length === 0) return network;
  const axis: Vec3 = parameters.shape === 'rugby' ? [1, 0, 0] : [0, 1, 0];
  let chosen = network.vertices[0];
  let best = dotProduct(chosen, axis);
  for (const vertex of network.vertices) {
    const height = dotProduct(vertex, axis);
    if (height > best) {
      best = height;
      chosen = vertex;
    }
  }
  const from = normalizeVector(chosen);
  const cross = crossProduct(from, axis);
  const sin = Math.hypot(cross[0], cross[1], cross[2]);
  const cos = dotProduct(from, axis);
  if (sin === 0 && cos >= 0) return { vertices: network.vertices.map((v) => [...v] as Vec3), edges: network.edges };
  // Opposite directions (only a network of one vertex can choose so) turn about any perpendicular.
  const turnAxis = sin === 0 ? tangentBasis(axis)[0] : normalizeVector(cross);
  const vertices = network.vertices.map((v) => rotateAbout(v, turnAxis, cos, sin));
  return { vertices, edges: network.edges.map(([a, b]) => [a, b] as [number, number]) };
}

type NetworkKeys = Pick<DesignParameters, 'seamPattern' | 'cellFrequency' | 'pattern' | 'shape'>;

/** The oriented network along which lattice struts and perforation ribs run. */
export function chooseNetwork(parameters: NetworkKeys): SphereNetwork {
  let network: SphereNetwork;
  if (parameters.seamPattern === 'football') {
    network = footballNetwork();
  } else {
    const t = geodesicSphere(builtCellFrequency(parameters.cellFrequency));
    network = parameters.pattern === 'hexagons' ? dualNetwork(t) : { vertices: t.vertices, edges: uniqueEdges(t.faces) };
  }
  return orientNetwork(network, parameters);
}
