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
 * (frequency 8 hexagon ribs: about 0.4 s against 15 s).
 *
 * The mesh is built a little past the outer radius and cut down by the
 * same faceted clipping sphere as the bands would be (one boolean with
 * clean crossings); its bottom lies on the inner radius, as the band
 * bottoms do. Only the bottoms of the node caps, which reach down to the
 * facets of the inner clipping sphere, are missing: well under 1.5 % of
 * the volume.
 *
 * `ribNetworkMesh` gives null for a network it does not cover (ends,
 * paths through vertices of degree 2, a junction so open that its node
 * cap shows, bands too short for their junction corners, faces so wide
 * that they would sag well below the inner radius); the caller then
 * builds the bands and caps the plain way.
 */
import type { Manifold } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import type { SphereNetwork } from './sphere-networks';
import { withSolids } from './solids';
import { crossProduct, dotProduct, normalizeVector, type Vec3 } from './vectors';

/**
 * How far the ribs are built past the outer radius before the clipping
 * sphere cuts them down, so that the sphere's facets cross them cleanly.
 */
const clipMargin = 0.25;

/** The node cap's radius as a share of the band width. */
const capShare = 0.56;

/**
 * How far (in band half-widths, as an angle) a node cap may reach past a
 * junction corner and still count as covered: the sliver it would add,
 * only near the inner face where the straight cap is widest, is far below
 * the facet error of the clipping sphere. Hexagon ribs at frequency 8 on
 * a small ball need 0.032.
 */
const capSlack = 0.1;

/** The largest sag of a bottom face below the inner radius, as a share of the wall. */
const largestSag = 0.02;

interface Corner {
  /** Index of the surface point. */
  point: number;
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
  const { vertices, edges } = network;
  const vertexCount = vertices.length;
  if (vertexCount === 0 || edges.length === 0) return null;
  const units = vertices.map((v) => normalizeVector(v));
  const c = width / Math.max(1, ri + ro);
  const s = c / Math.sqrt(1 + c * c);
  // Incident edges of each vertex, each with its far end.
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

  // Surface points: unit directions; each has a top and a bottom vertex.
  const points: Vec3[] = [...units];
  // Per vertex and per edge: the corner on the left and on the right of the edge leaving the vertex.
  const leftCorner = new Map<number, Corner>();
  const rightCorner = new Map<number, Corner>();
  const slotKey = (vertex: number, edge: number) => vertex * edges.length + edge;
  const fans: number[][] = [];
  const capRadius = Math.asin(Math.min(1, (capShare * width) / ri));
  // Angular radius of the largest face: a fan triangle reaches out to its corners,
  // a strip quad spans the band across and one step along.
  let widest = Math.hypot(c, step / 2);
  for (let v = 0; v < vertexCount; v++) {
    const p = units[v];
    const [e1, e2] = basis(p);
    const outgoing = incident[v].map(({ edge, other }) => {
      const q = units[other];
      const along = normalizeVector(subtract(q, scale(p, dotProduct(q, p))));
      return {
        edge,
        angle: Math.atan2(dotProduct(along, e2), dotProduct(along, e1)),
        pole: normalizeVector(crossProduct(p, q)),
      };
    });
    outgoing.sort((x, y) => x.angle - y.angle);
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
  }
  // The flat faces sag below the inner sphere by up to this much, where the
  // inner clipping sphere would have cut the bands flat: only a small share
  // of the wall is allowed.
  if (ri * (1 - Math.cos(widest)) > largestSag * (ro - ri)) return null;

  // Band sides: from a to b, the left side (pole a × b) runs from a's left corner to b's right corner.
  interface Side {
    indices: number[];
  }
  const strips: { left: Side; right: Side }[] = [];
  for (let e = 0; e < edges.length; e++) {
    const [a, b] = edges[e];
    const pa = units[a];
    const pb = units[b];
    const pole = normalizeVector(crossProduct(pa, pb));
    const u = crossProduct(pole, pa);
    const total = Math.acos(Math.min(1, Math.max(-1, dotProduct(pa, pb))));
    const pieces = Math.max(1, Math.ceil(total / step));
    const side = (start: number, end: number): Side | null => {
      const from = Math.atan2(dotProduct(points[start], u), dotProduct(points[start], pa));
      const to = Math.atan2(dotProduct(points[end], u), dotProduct(points[end], pa));
      if (!(to - from > 1e-6)) return null;
      const sign = dotProduct(points[start], pole) > 0 ? 1 : -1;
      const indices = [start];
      for (let k = 1; k < pieces; k++) {
        const angle = from + ((to - from) * k) / pieces;
        const g: Vec3 = [
          Math.cos(angle) * pa[0] + Math.sin(angle) * u[0],
          Math.cos(angle) * pa[1] + Math.sin(angle) * u[1],
          Math.cos(angle) * pa[2] + Math.sin(angle) * u[2],
        ];
        indices.push(points.length);
        points.push(normalizeVector([g[0] + sign * c * pole[0], g[1] + sign * c * pole[1], g[2] + sign * c * pole[2]]));
      }
      indices.push(end);
      return { indices };
    };
    const left = side(leftCorner.get(slotKey(a, e))!.point, rightCorner.get(slotKey(b, e))!.point);
    const right = side(rightCorner.get(slotKey(a, e))!.point, leftCorner.get(slotKey(b, e))!.point);
    if (!left || !right) return null;
    strips.push({ left, right });
  }

  const positions = new Float32Array(points.length * 6);
  const top = ro + clipMargin;
  points.forEach((q, i) => {
    positions.set([q[0] * top, q[1] * top, q[2] * top, q[0] * ri, q[1] * ri, q[2] * ri], 6 * i);
  });
  const T = (i: number) => 2 * i;
  const B = (i: number) => 2 * i + 1;
  const triangles: number[] = [];
  fans.forEach((fan, v) => {
    for (let k = 0; k < fan.length; k++) {
      const j = fan[k];
      const l = fan[(k + 1) % fan.length];
      triangles.push(T(v), T(j), T(l), B(v), B(l), B(j));
    }
  });
  for (const { left, right } of strips) {
    const L = left.indices;
    const R = right.indices;
    for (let k = 0; k + 1 < L.length; k++) {
      triangles.push(T(R[k]), T(R[k + 1]), T(L[k + 1]), T(R[k]), T(L[k + 1]), T(L[k]));
      triangles.push(B(R[k]), B(L[k + 1]), B(R[k + 1]), B(R[k]), B(L[k]), B(L[k + 1]));
      triangles.push(B(L[k]), T(L[k]), T(L[k + 1]), B(L[k]), T(L[k + 1]), B(L[k + 1]));
      triangles.push(B(R[k]), B(R[k + 1]), T(R[k + 1]), B(R[k]), T(R[k + 1]), T(R[k]));
    }
  }
  return withSolids((scope) => {
    let ribs: Manifold;
    try {
      ribs = scope.track(
        new kernel.Manifold(new kernel.Mesh({ numProp: 3, vertProperties: positions, triVerts: new Uint32Array(triangles) })),
      );
    } catch {
      return null;
    }
    return ribs.intersect(scope.track(kernel.Manifold.sphere(ro, segments)));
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

function basis(p: Vec3): [Vec3, Vec3] {
  const helper: Vec3 = Math.abs(p[0]) < 0.9 ? [1, 0, 0] : [0, 1, 0];
  const e1 = normalizeVector(crossProduct(helper, p));
  const e2 = crossProduct(p, e1);
  return [e1, e2];
}

function subtract(a: readonly number[], b: readonly number[]): Vec3 {
  return [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
}

function scale(v: readonly number[], k: number): Vec3 {
  return [v[0] * k, v[1] * k, v[2] * k];
}
