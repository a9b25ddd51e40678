/**
 * The flat band network of a rib shell as one directly built mesh.
 *
 * A flat band network whose every vertex is a junction of three or more
 * single-edge paths is the union of its open bands and node caps, clipped
 * to the shell between two radii. Near a junction the bands meet in a
 * polygon whose corners are where the side of one band crosses the side of
 * the next, and the node cap lies inside the bands wherever every angle
 * between neighbouring bands is small enough. The union then has a simple
 * shape: a fan at every junction, a strip along every edge, and walls down
 * the band sides. Building that mesh directly gives the same solid as the
 * batch union and the two clipping booleans at a small part of the cost
 * (frequency 8 hexagon ribs: under a second against 10 s).
 *
 * The mesh is built past the outer radius and cut down by the same faceted
 * clipping sphere as the bands would be (one boolean with clean
 * crossings). The strips take the bands' own steps and lie on the inner
 * radius as the band bottoms do. Round each junction the bottom is flat
 * too, and sunk to make up what the united pieces have below it (see
 * rib-junctions.ts); the volume matches the pieces' to a few hundredths
 * of a per cent at every quality, large balls at draft included.
 *
 * `ribNetworkMesh` gives null for a network it does not cover (ends,
 * paths through vertices of degree 2, a junction so open that its node
 * cap shows, bands too short for their junction corners, bands whose flat
 * tops sag across below the outer clipping sphere's facets); the caller then
 * builds the bands and caps the plain way.
 */
import type { Manifold } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import type { SphereNetwork } from './sphere-networks';
import { junctionBasis, junctionBottoms, type RibShape } from './rib-junctions';
import { solidFromMesh, withSolids } from './solids';
import { crossProduct, dotProduct, normalizeVector, scaleVector, subtractVectors, type Vec3 } from './vectors';

/**
 * How far the ribs are built past the outer radius before the clipping
 * sphere cuts them down, so that the sphere's facets cross them cleanly.
 */
const clipMargin = 0.25;

/** The node cap's radius as a share of the band width. */
export const capShare = 0.56;

/**
 * How far (in band half-widths, as an angle) a node cap may reach past a
 * junction corner and still count as covered: the sliver it would add,
 * only near the inner face where the straight cap is widest, is far below
 * the facet error of the clipping sphere. Hexagon ribs at frequency 8 on
 * a small ball need 0.032.
 */
export const capSlack = 0.1;

interface Corner {
  /** Index of the surface point. */
  point: number;
}

/** A network whose every vertex is a junction: its edges round each vertex in order. */
export interface JunctionNetwork {
  units: Vec3[];
  edges: readonly (readonly [number, number])[];
  /** Per vertex: its edges, each with its far end. */
  incident: { edge: number; other: number }[][];
  /**
   * Per vertex: its outgoing edges counter-clockwise seen from outside, each
   * with its angle round the vertex and its pole (the vertex × the far end).
   */
  outgoing: { edge: number; angle: number; pole: Vec3 }[][];
}

/**
 * The network's edges round each vertex, or null unless every vertex is a
 * junction of three or more edges, with no edge twice or from a vertex to itself.
 */
export function junctionNetwork(network: SphereNetwork): JunctionNetwork | null {
  const { vertices, edges } = network;
  if (vertices.length === 0 || edges.length === 0) return null;
  const units = vertices.map((v) => normalizeVector(v));
  const incident: { edge: number; other: number }[][] = units.map(() => []);
  const seen = new Set<number>();
  for (let e = 0; e < edges.length; e++) {
    const [a, b] = edges[e];
    if (a === b) return null;
    const key = a < b ? a * 0x100000000 + b : b * 0x100000000 + a;
    if (seen.has(key)) return null;
    seen.add(key);
    incident[a].push({ edge: e, other: b });
    incident[b].push({ edge: e, other: a });
  }
  if (incident.some((list) => list.length < 3)) return null;
  const outgoing = units.map((p, v) => {
    const [e1, e2] = junctionBasis(p);
    const list = incident[v].map(({ edge, other }) => {
      const q = units[other];
      const along = normalizeVector(subtractVectors(q, scaleVector(p, dotProduct(q, p))));
      return {
        edge,
        angle: Math.atan2(dotProduct(along, e2), dotProduct(along, e1)),
        pole: normalizeVector(crossProduct(p, q)),
      };
    });
    return list.sort((x, y) => x.angle - y.angle);
  });
  return { units, edges, incident, outgoing };
}

/**
 * The flat band network between ri and ro (already floored) as one solid,
 * or null when the network is not one this construction covers.
 */
export function ribNetworkMesh(
  kernel: MeshKernel,
  network: SphereNetwork,
  ri: number,
  ro: number,
  width: number,
  segments: number,
  step: number,
): Manifold | null {
  const junctions = junctionNetwork(network);
  if (!junctions) return null;
  const { units, edges, incident, outgoing: sorted } = junctions;
  const vertexCount = units.length;
  const c = width / Math.max(1, ri + ro);
  const s = c / Math.sqrt(1 + c * c);

  // Surface points: unit directions; each has a top and a bottom vertex.
  const points: Vec3[] = [...units];
  // Per vertex and per edge: the corner on the left and on the right of the edge leaving the vertex.
  const leftCorner = new Map<number, Corner>();
  const rightCorner = new Map<number, Corner>();
  const slotKey = (vertex: number, edge: number) => vertex * edges.length + edge;
  const fans: number[][] = [];
  // Outgoing edges of each vertex, counter-clockwise seen from outside.
  const around: number[][] = [];
  const capLateral = capShare * width;
  const capRadius = Math.asin(Math.min(1, capLateral / ri));
  // Angular radius of the largest face: a fan triangle reaches out to its corners,
  // a strip quad spans the band across and one step along.
  let widest = Math.hypot(c, step / 2);
  for (let v = 0; v < vertexCount; v++) {
    const p = units[v];
    const outgoing = sorted[v];
    const fan: number[] = [];
    for (let i = 0; i < outgoing.length; i++) {
      const current = outgoing[i];
      const next = outgoing[(i + 1) % outgoing.length];
      let sector = next.angle - current.angle;
      if (i === outgoing.length - 1) sector += 2 * Math.PI;
      if (!(sector > 1e-6) || sector >= Math.PI - 1e-6) return null;
      const corner = junctionCorner(p, current.pole, next.pole, s);
      if (!corner) return null;
      // The node cap shows past this corner when it reaches farther than it.
      const reach = Math.acos(Math.min(1, dotProduct(corner, p)));
      if (capRadius > reach + capSlack * c) return null;
      widest = Math.max(widest, reach);
      const index = points.length;
      points.push(corner);
      fan.push(index);
      leftCorner.set(slotKey(v, current.edge), { point: index });
      rightCorner.set(slotKey(v, next.edge), { point: index });
    }
    fans.push(fan);
    around.push(outgoing.map((o) => o.edge));
  }

  // The united bands' tops are flat across the band and sag below the outer
  // radius; the clipping spheres' facets hide that sag wherever they lie deeper,
  // and the mesh, whose top is the outer clipping sphere, then has the same
  // solid. On small balls at fine steps the bands' sag is the deeper one and the
  // mesh would be too large by up to a few per cent: those networks are left
  // to the plain construction. The junction faces' own sag is made up by the
  // sinking below and does not count.
  const bandSag = ro * (1 - 1 / Math.sqrt(1 + c * c));
  const facetSag = ro * (1 - Math.cos(Math.PI / segments));
  if (bandSag > facetSag) return null;

  // Band sides: from a to b, the left side (pole a × b) runs from a's left corner to b's right corner.
  // Both sides are sampled at the same angles along the edge: the densifying steps of the
  // band, past the corners at both ends, where the junctions take over.
  const strips: { left: number[]; right: number[] }[] = [];
  for (let e = 0; e < edges.length; e++) {
    const [a, b] = edges[e];
    const pa = units[a];
    const pb = units[b];
    const pole = normalizeVector(crossProduct(pa, pb));
    const u = crossProduct(pole, pa);
    const total = Math.acos(Math.min(1, Math.max(-1, dotProduct(pa, pb))));
    const pieces = Math.max(1, Math.ceil(total / step));
    const piece = total / pieces;
    const alongOf = (point: number) => Math.atan2(dotProduct(points[point], u), dotProduct(points[point], pa));
    const ends = {
      left: [leftCorner.get(slotKey(a, e))!.point, rightCorner.get(slotKey(b, e))!.point],
      right: [rightCorner.get(slotKey(a, e))!.point, leftCorner.get(slotKey(b, e))!.point],
    };
    // The first and last samples: the band's own steps where they clear the corners.
    const lowest = Math.max(0, alongOf(ends.left[0]) + 0.1 * piece, alongOf(ends.right[0]) + 0.1 * piece);
    const highest = Math.min(total, alongOf(ends.left[1]) - 0.1 * piece, alongOf(ends.right[1]) - 0.1 * piece);
    if (!(highest - lowest > -1e-9)) return null;
    const grid: number[] = [];
    for (let k = 1; k < pieces; k++) if (k * piece >= lowest - 1e-12 && k * piece <= highest + 1e-12) grid.push(k * piece);
    const first = grid.length ? grid[0] : lowest;
    const last = grid.length ? grid[grid.length - 1] : Math.max(lowest, highest);
    const angles = [first];
    for (const angle of grid) if (angle > first && angle < last) angles.push(angle);
    if (last > first) angles.push(last);
    const side = ([start, end]: number[]): number[] => {
      const sign = dotProduct(points[start], pole) > 0 ? 1 : -1;
      const indices = [start];
      for (const angle of angles) {
        const g: Vec3 = [
          Math.cos(angle) * pa[0] + Math.sin(angle) * u[0],
          Math.cos(angle) * pa[1] + Math.sin(angle) * u[1],
          Math.cos(angle) * pa[2] + Math.sin(angle) * u[2],
        ];
        indices.push(points.length);
        points.push(normalizeVector([g[0] + sign * c * pole[0], g[1] + sign * c * pole[1], g[2] + sign * c * pole[2]]));
      }
      indices.push(end);
      return indices;
    };
    strips.push({ left: side(ends.left), right: side(ends.right) });
  }

  // The top is built past the outer radius far enough that even the widest
  // flat face stays above it, so the clipping sphere cuts every face.
  const top = Math.max(ro + clipMargin, (ro + clipMargin / 2) / Math.cos(Math.min(widest, 1)));
  const pointVertices = 2 * points.length;
  const T = (i: number) => 2 * i;
  const B = (i: number) => 2 * i + 1;
  const triangles: number[] = [];
  fans.forEach((fan, v) => {
    for (let k = 0; k < fan.length; k++) {
      const j = fan[k];
      const l = fan[(k + 1) % fan.length];
      triangles.push(T(v), T(j), T(l));
      triangles.push(B(v), B(l), B(j));
    }
  });
  for (const { left, right } of strips) {
    const L = left;
    const R = right;
    for (let k = 0; k + 1 < L.length; k++) {
      triangles.push(T(R[k]), T(R[k + 1]), T(L[k + 1]), T(R[k]), T(L[k + 1]), T(L[k]));
      triangles.push(B(R[k]), B(L[k + 1]), B(R[k + 1]), B(R[k]), B(L[k]), B(L[k + 1]));
      triangles.push(B(L[k]), T(L[k]), T(L[k + 1]), B(L[k]), T(L[k + 1]), B(L[k + 1]));
      triangles.push(B(R[k]), B(R[k + 1]), T(R[k + 1]), B(R[k]), T(R[k + 1]), T(R[k]));
    }
  }

  const shape: RibShape = { units, edges, incident, around, points, fans, strips, c, capLateral, capRadius };
  const bottomRadius = junctionBottoms(kernel, shape, ri, segments, step);

  const positions = new Float32Array(pointVertices * 3);
  points.forEach((q, i) => {
    const r = bottomRadius[i];
    positions.set([q[0] * top, q[1] * top, q[2] * top, q[0] * r, q[1] * r, q[2] * r], 6 * i);
  });
  return withSolids((scope) => {
    const ribs = solidFromMesh(kernel, { vertProperties: positions, triVerts: new Uint32Array(triangles) }, () => true);
    if (!ribs) return null;
    return scope.track(ribs).intersect(scope.track(kernel.Manifold.sphere(ro, segments)));
  });
}

/**
 * Where the left side of the band with pole n1 crosses the right side of
 * the next band (pole n2) near the junction p: the unit point q with
 * q·n1 = s and q·n2 = −s on p's side.
 */
function junctionCorner(p: Vec3, n1: Vec3, n2: Vec3, s: number): Vec3 | null {
  const g = dotProduct(n1, n2);
  if (!(1 - g > 1e-9)) return null;
  const alpha = s / (1 - g);
  const beta = -alpha;
  const m = crossProduct(n1, n2);
  const mm = dotProduct(m, m);
  const rest = 1 - (alpha * alpha + beta * beta + 2 * alpha * beta * g);
  if (!(mm > 1e-18) || !(rest > 0)) return null;
  const gamma = Math.sqrt(rest / mm) * (dotProduct(m, p) >= 0 ? 1 : -1);
  return [
    alpha * n1[0] + beta * n2[0] + gamma * m[0],
    alpha * n1[1] + beta * n2[1] + gamma * m[1],
    alpha * n1[2] + beta * n2[2] + gamma * m[2],
  ];
}
