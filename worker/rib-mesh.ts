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
 * on the inner radius too, where that keeps every face close to it: only
 * the bottoms of the node caps, which reach down to the facets of the
 * inner clipping sphere, are missing (about 1 % of the volume at standard
 * quality, 3 % at draft). Where the faces would sag too far, as on large
 * balls at draft, the junction bottoms are drawn as the united pieces have
 * them: the lowest of the bands' first flat steps, and in the middle the
 * node cap's foot on the facets of the inner clipping sphere (or on the
 * cap's own bottom where they lie deeper); the volume then matches the
 * pieces' to well under 0.1 %.
 *
 * `ribNetworkMesh` gives null for a network it does not cover (ends,
 * paths through vertices of degree 2, a junction so open that its node
 * cap shows, bands too short for their junction corners, junction faces so
 * wide that they would sag well below the inner radius); the caller then
 * builds the bands and caps the plain way.
 */
import type { Manifold } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import type { SphereNetwork } from './sphere-networks';
import { placeAlong, withSolids } from './solids';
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

/**
 * How far past the node cap (as a share of its radius) the bands' first
 * samples lie, where the ring round a junction's cap meets the band strips.
 */
const capClearance = 1.05;

/** The most sides of the polygon a node cap's foot is drawn with. */
const largestFoot = 24;

/** Area of the regular polygon of the sides inscribed in the unit circle. */
function polygonArea(sides: number): number {
  return (sides / 2) * Math.sin((2 * Math.PI) / sides);
}

/** Rings and spokes of the samples that measure a node cap's foot under a flat junction. */
const footRings = 4;
const footSpokes = 12;

/** Barycentric samples of a bottom triangle: the centroids of its four halved-edge triangles. */
const regionSamples: [number, number, number][] = [
  [4 / 6, 1 / 6, 1 / 6],
  [1 / 6, 4 / 6, 1 / 6],
  [1 / 6, 1 / 6, 4 / 6],
  [1 / 3, 1 / 3, 1 / 3],
];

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
  // Outgoing edges of each vertex, counter-clockwise seen from outside.
  const around: number[][] = [];
  const capLateral = capShare * width;
  const capRadius = Math.asin(Math.min(1, capLateral / ri));
  // Angular radius of the largest face: a fan triangle reaches out to its corners,
  // a strip quad spans the band across and one step along.
  let widest = Math.hypot(c, step / 2);
  let widestCorner = 0;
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
      widestCorner = Math.max(widestCorner, reach);
      const index = points.length;
      points.push(corner);
      fan.push(index);
      leftCorner.set(slotKey(v, current.edge), { point: index });
      rightCorner.set(slotKey(v, next.edge), { point: index });
    }
    fans.push(fan);
    around.push(outgoing.map((o) => o.edge));
  }

  // Band sides: from a to b, the left side (pole a × b) runs from a's left corner to b's right corner.
  // Both sides are sampled at the same angles along the edge: the densifying steps of the
  // band, kept clear of the node caps at both ends, where the junctions take over.
  interface Side {
    indices: number[];
  }
  const pointCount = points.length;
  const sampleStrips = (clearance: number): { left: Side; right: Side }[] | null => {
  points.length = pointCount;
  const strips: { left: Side; right: Side }[] = [];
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
    // The first and last samples: the band's own steps where they clear the cap and the corners.
    const lowest = Math.max(clearance, alongOf(ends.left[0]) + 0.1 * piece, alongOf(ends.right[0]) + 0.1 * piece);
    const highest = Math.min(total - clearance, alongOf(ends.left[1]) - 0.1 * piece, alongOf(ends.right[1]) - 0.1 * piece);
    if (!(highest - lowest > -1e-9)) return null;
    const grid: number[] = [];
    for (let k = 1; k < pieces; k++) if (k * piece >= lowest - 1e-12 && k * piece <= highest + 1e-12) grid.push(k * piece);
    const first = grid.length ? grid[0] : lowest;
    const last = grid.length ? grid[grid.length - 1] : Math.max(lowest, highest);
    const angles = [first];
    for (const angle of grid) if (angle > first && angle < last) angles.push(angle);
    if (last > first) angles.push(last);
    const side = ([start, end]: number[]): Side => {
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
      return { indices };
    };
    strips.push({ left: side(ends.left), right: side(ends.right) });
  }
  return strips;
  };
  // Flat faces sag below the inner radius where the united bands' bottoms
  // would not: only a small share of the wall is allowed. A network whose
  // faces all stay within it keeps a flat bottom on the inner radius (its
  // volume falls short of the pieces' by the caps' feet, about 1 % at
  // standard quality, at half the triangles). Otherwise the junctions are
  // drawn with the caps' feet, and as the band strips then take the bands'
  // own steps, only the faces round the junctions count; where the caps of
  // two junctions would meet along a short band there are no feet to draw.
  const sags = (angle: number) => ri * (1 - Math.cos(angle)) > largestSag * (ro - ri);
  const feet = sags(widest);
  if (feet && sags(widestCorner)) return null;
  const strips = sampleStrips(feet ? capClearance * capRadius : 0);
  if (!strips) return null;

  // The top is built past the outer radius far enough that even the widest
  // flat face stays above it, so the clipping sphere cuts every face.
  const top = Math.max(ro + clipMargin, (ro + clipMargin / 2) / Math.cos(Math.min(widest, 1)));
  const pointVertices = 2 * points.length;
  const T = (i: number) => 2 * i;
  const B = (i: number) => 2 * i + 1;
  // Vertices of the node cap bottoms, after the top and bottom of every point.
  const extra: number[] = [];
  const addVertex = (x: number, y: number, z: number) => {
    extra.push(x, y, z);
    return pointVertices + extra.length / 3 - 1;
  };
  const triangles: number[] = [];
  fans.forEach((fan, v) => {
    for (let k = 0; k < fan.length; k++) {
      const j = fan[k];
      const l = fan[(k + 1) % fan.length];
      triangles.push(T(v), T(j), T(l));
      if (!feet) triangles.push(B(v), B(l), B(j));
    }
  });
  for (const { left, right } of strips) {
    const L = left.indices;
    const R = right.indices;
    for (let k = 0; k + 1 < L.length; k++) {
      triangles.push(T(R[k]), T(R[k + 1]), T(L[k + 1]), T(R[k]), T(L[k + 1]), T(L[k]));
      // The first and last bottom quads belong to the junctions.
      if (!feet || (k > 0 && k + 2 < L.length)) triangles.push(B(R[k]), B(L[k + 1]), B(R[k + 1]), B(R[k]), B(L[k]), B(L[k + 1]));
      triangles.push(B(L[k]), T(L[k]), T(L[k + 1]), B(L[k]), T(L[k + 1]), B(L[k + 1]));
      triangles.push(B(R[k]), B(R[k + 1]), T(R[k + 1]), B(R[k]), T(R[k + 1]), T(R[k]));
    }
  }

  // The bottom around each junction: the node cap's foot, a round pit down to
  // 0.25 below the inner radius as the cap of the united pieces reaches, and
  // around it a flat ring out to the first samples of the bands.
  // The feet are drawn with fewer sides than the caps, on a circle of the same
  // area: the volume is the same, at a small part of the triangles.
  const capPolygon = Math.max(16, Math.round(segments / 2));
  const capSegments = Math.min(capPolygon, largestFoot);
  const footLateral = capLateral * Math.sqrt(polygonArea(capPolygon) / polygonArea(capSegments));
  const floor = ri - 0.25;
  // Facets that can lie under a junction's ring: within twice their own spread of it, and the ring's reach.
  // Per facet: normal, offset, and the cosines of how far from it a ring or a foot can reach.
  const planes = facetPlanes(kernel, ri, segments);
  const facets = new Float64Array(planes.length * 6);
  planes.forEach((f, i) => {
    facets.set(
      [
        ...f.normal,
        f.offset,
        Math.cos(Math.min(Math.PI, 2 * f.spread + 3 * capRadius + 2 * c + 0.01)),
        Math.cos(Math.min(Math.PI, 2 * f.spread + capRadius + 0.01)),
      ],
      6 * i,
    );
  });
  const facetsNear = (p: Vec3, slot: 4 | 5, from: readonly number[] | null): number[] => {
    const found: number[] = [];
    const count = from ? from.length : planes.length;
    for (let n = 0; n < count; n++) {
      const at = 6 * (from ? from[n] : n);
      if (facets[at] * p[0] + facets[at + 1] * p[1] + facets[at + 2] * p[2] > facets[at + slot]) found.push(at / 6);
    }
    return found;
  };
  // Around a junction the united bands' bottom is the lowest of their first flat steps.
  const bottomRadius = new Float64Array(points.length).fill(ri);
  // A flat junction bottom lies on the inner radius, where the united pieces' node cap
  // reaches down to the facets of the inner clipping sphere. The junction makes up that
  // cap's foot by sinking its bottom: the centre to the facets, and the corners, by the
  // same share of their own facet depth, as far as the foot's volume asks.
  const footArea = capLateral * capLateral * polygonArea(capPolygon);
  const footRadius = Math.sqrt(footArea / Math.PI);
  const sinkJunction = (v: number) => {
    const p = units[v];
    const [e1, e2] = basis(p);
    const nearFacets = facetsNear(p, 4, null);
    const nearby = facetsNear(p, 5, nearFacets);
    // The facets' height along the cap's axis at a lateral offset, and their radius along a direction.
    const facetAxial = (x: number, y: number) => {
      let height = Infinity;
      for (const i of nearby) {
        const at = 6 * i;
        const up = facets[at] * p[0] + facets[at + 1] * p[1] + facets[at + 2] * p[2];
        if (up > 0.5) {
          const side =
            facets[at] * (x * e1[0] + y * e2[0]) + facets[at + 1] * (x * e1[1] + y * e2[1]) + facets[at + 2] * (x * e1[2] + y * e2[2]);
          height = Math.min(height, (facets[at + 3] - side) / up);
        }
      }
      return Number.isFinite(height) ? height : -Infinity;
    };
    const facetRadial = (q: Vec3) => {
      let radius = Infinity;
      for (const i of nearFacets) {
        const toward = facets[6 * i] * q[0] + facets[6 * i + 1] * q[1] + facets[6 * i + 2] * q[2];
        if (toward > 1e-9) radius = Math.min(radius, facets[6 * i + 3] / toward);
      }
      return Number.isFinite(radius) ? Math.min(ri, radius) : ri;
    };
    // The junction's bottom triangles: its fan and the first step of every band leaving it.
    const fan = fans[v];
    const bottom: [number, number, number][] = [];
    for (let k = 0; k < fan.length; k++) bottom.push([v, fan[(k + 1) % fan.length], fan[k]]);
    for (const e of around[v]) {
      const L = strips[e].left.indices;
      const R = strips[e].right.indices;
      const k = edges[e][0] === v ? 0 : L.length - 2;
      bottom.push([R[k], L[k + 1], R[k + 1]], [R[k], L[k], L[k + 1]]);
    }
    const corners3 = bottom.map((t) => t.map((point) => scale(points[point], ri)) as Triangle);
    const steps = firstSteps(units, incident[v], v, ri, c, step);
    // Over the junction's bottom the united bands lie on their own first steps, or on the facets.
    let missing = 0;
    corners3.forEach(([a, b, q], n) => {
      // A band of a single step is the first step of both its junctions.
      const L = n < fan.length ? null : strips[around[v][(n - fan.length) >> 1]].left.indices;
      const share = L && L.length === 2 ? 0.5 : 1;
      const area = Math.hypot(...crossProduct(subtract(b, a), subtract(q, a))) / 2;
      for (const [wa, wb, wq] of regionSamples) {
        const x: Vec3 = [wa * a[0] + wb * b[0] + wq * q[0], wa * a[1] + wb * b[1] + wq * q[1], wa * a[2] + wb * b[2] + wq * q[2]];
        const radius = Math.hypot(x[0], x[1], x[2]);
        const direction = scale(x, 1 / radius);
        const bands = Math.max(lowestHit(steps, direction, ri), facetRadial(direction));
        missing += (share * area * (radius - bands)) / regionSamples.length;
      }
    });
    // Within the node cap's foot, over a circle of the cap polygon's area, the bands reach
    // down to the cap's bottom or to the facets where these lie higher.
    let foot = 0;
    for (let i = 0; i < footRings; i++) {
      const r = footRadius * Math.sqrt((i + 0.5) / footRings);
      for (let j = 0; j < footSpokes; j++) {
        const angle = (2 * Math.PI * (j + 0.5 * (i % 2))) / footSpokes;
        const x = r * Math.cos(angle);
        const y = r * Math.sin(angle);
        const facet = facetAxial(x, y);
        const origin: Vec3 = [x * e1[0] + y * e2[0], x * e1[1] + y * e2[1], x * e1[2] + y * e2[2]];
        const bands = Math.max(facet, axialHit(steps, origin, p, Math.sqrt(Math.max(0, ri * ri - r * r)), true));
        foot += Math.max(0, bands - Math.max(facet, floor));
      }
    }
    missing += (foot * footArea) / (footRings * footSpokes);
    if (!(missing > 0)) return;
    // Volume gained per unit sink of each of the junction's own points, over its bottom triangles.
    const gain = new Map<number, number>();
    for (let n = 0; n < bottom.length; n++) {
      const [a, b, q] = corners3[n];
      const area = Math.hypot(...crossProduct(subtract(b, a), subtract(q, a))) / 2;
      for (const point of bottom[n]) if (point === v || fan.includes(point)) gain.set(point, (gain.get(point) ?? 0) + area / 3);
    }
    const centreDepth = Math.min(ri - floor, ri - facetRadial(p));
    const centreGain = centreDepth * (gain.get(v) ?? 0);
    const cornerDepth = fan.map((corner) => Math.min(ri - floor, ri - facetRadial(points[corner])));
    let cornerGain = 0;
    fan.forEach((corner, k) => (cornerGain += cornerDepth[k] * (gain.get(corner) ?? 0)));
    if (missing <= centreGain || !(cornerGain > 0)) {
      bottomRadius[v] = ri - centreDepth * Math.min(1, missing / Math.max(centreGain, 1e-30));
      return;
    }
    const share = Math.min(1, (missing - centreGain) / cornerGain);
    bottomRadius[v] = ri - centreDepth;
    fan.forEach((corner, k) => (bottomRadius[corner] = ri - share * cornerDepth[k]));
  };
  for (let v = 0; v < (feet ? vertexCount : 0); v++) {
    const p = units[v];
    const [e1, e2] = basis(p);
    const plane = (q: readonly number[]): [number, number] => {
      const h = dotProduct(q, p);
      return [dotProduct(q, e1) / h, dotProduct(q, e2) / h];
    };
    // The ring's outer edge, counter-clockwise: per band its first samples, right then left, then the next corner.
    const outline: number[] = [];
    fans[v].forEach((corner, i) => {
      const e = around[v][i];
      const strip = strips[e];
      const fromStart = edges[e][0] === v;
      const L = strip.left.indices;
      const R = strip.right.indices;
      if (fromStart) outline.push(R[1], L[1]);
      else outline.push(L[L.length - 2], R[R.length - 2]);
      outline.push(corner);
    });
    const outer = outline.map((point) => plane(points[point]));
    const steps = firstSteps(units, incident[v], v, ri, c, step);
    // Where the bands dip below a facet of the inner clipping sphere, the facet is their bottom.
    const nearFacets = facetsNear(p, 4, null);
    const bandBottom = (direction: Vec3) => {
      let facet = Infinity;
      for (const i of nearFacets) {
        const toward = facets[6 * i] * direction[0] + facets[6 * i + 1] * direction[1] + facets[6 * i + 2] * direction[2];
        if (toward > 1e-9) facet = Math.min(facet, facets[6 * i + 3] / toward);
      }
      return Math.max(lowestHit(steps, direction, ri), Number.isFinite(facet) ? facet : 0);
    };
    for (const point of outline) bottomRadius[point] = Math.min(bottomRadius[point], bandBottom(points[point]));
    // The pit is the cap's own cylinder; where a corner comes closer than the
    // cap reaches, the pit keeps inside the ring.
    let nearest = Infinity;
    for (let k = 0; k < outer.length; k++) nearest = Math.min(nearest, segmentDistance(outer[k], outer[(k + 1) % outer.length]));
    const tangentReach = Math.min(footLateral / Math.sqrt(ri * ri - footLateral * footLateral), 0.97 * nearest);
    if (!(tangentReach > 0)) return null;
    const lateral = (tangentReach * ri) / Math.sqrt(1 + tangentReach * tangentReach);
    const rimHeight = Math.sqrt(ri * ri - lateral * lateral);
    if (!(rimHeight - floor > 0.01)) return null;
    // The cap's foot stands on the facets of the inner clipping sphere, or on its own bottom where they lie deeper.
    const nearby = facetsNear(p, 5, nearFacets);
    const footHeight = (x: number, y: number, z: number, ceiling: number) => {
      let height = Infinity;
      for (const i of nearby) {
        const at = 6 * i;
        const up = facets[at] * p[0] + facets[at + 1] * p[1] + facets[at + 2] * p[2];
        if (up > 0.5) height = Math.min(height, (facets[at + 3] - (facets[at] * x + facets[at + 1] * y + facets[at + 2] * z)) / up);
      }
      return Math.min(ceiling, Math.max(floor, Number.isFinite(height) ? height : floor));
    };
    const frame = placeAlong(p, [0, 0, 0]);
    const rim: number[] = [];
    const foot: number[] = [];
    const inner: [number, number][] = [];
    for (let k = 0; k < capSegments; k++) {
      const angle = (2 * Math.PI * k) / capSegments;
      const d: Vec3 = [
        Math.cos(angle) * frame[0] + Math.sin(angle) * frame[4],
        Math.cos(angle) * frame[1] + Math.sin(angle) * frame[5],
        Math.cos(angle) * frame[2] + Math.sin(angle) * frame[6],
      ];
      const guess: Vec3 = [p[0] * rimHeight + d[0] * lateral, p[1] * rimHeight + d[1] * lateral, p[2] * rimHeight + d[2] * lateral];
      const meet = bandBottom(normalizeVector(guess));
      const height = Math.sqrt(Math.max(0, meet * meet - lateral * lateral));
      const atRim: Vec3 = [p[0] * height + d[0] * lateral, p[1] * height + d[1] * lateral, p[2] * height + d[2] * lateral];
      rim.push(addVertex(...atRim));
      const lift = footHeight(d[0] * lateral, d[1] * lateral, d[2] * lateral, height - 1e-4);
      foot.push(addVertex(p[0] * lift + d[0] * lateral, p[1] * lift + d[1] * lateral, p[2] * lift + d[2] * lateral));
      inner.push(plane(atRim));
    }
    const centre = addVertex(...scale(p, footHeight(0, 0, 0, bandBottom(p) - 1e-4)));
    for (let k = 0; k < capSegments; k++) {
      const k1 = (k + 1) % capSegments;
      triangles.push(foot[k], foot[k1], rim[k1], foot[k], rim[k1], rim[k]);
      triangles.push(centre, foot[k1], foot[k]);
    }
    const ring = ringBetween(outer, inner);
    if (!ring) return null;
    for (const [i, j, k] of ring) {
      const vertex = (n: number) => (n < outline.length ? B(outline[n]) : rim[n - outline.length]);
      // Seen from outside the ring faces down: reversed.
      triangles.push(vertex(i), vertex(k), vertex(j));
    }
  }

  if (!feet) {
    for (let v = 0; v < vertexCount; v++) sinkJunction(v);
  }

  const positions = new Float32Array(pointVertices * 3 + extra.length);
  points.forEach((q, i) => {
    const r = bottomRadius[i];
    positions.set([q[0] * top, q[1] * top, q[2] * top, q[0] * r, q[1] * r, q[2] * r], 6 * i);
  });
  positions.set(extra, pointVertices * 3);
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

type Triangle = [Vec3, Vec3, Vec3];

/**
 * The bottom triangles of the first two steps of every band leaving the
 * junction, as the united pieces build them: corners at the inner radius,
 * each step split along the diagonal from its near edge's right side to its
 * far edge's left side.
 */
function firstSteps(
  units: readonly Vec3[],
  incident: readonly { other: number }[],
  v: number,
  ri: number,
  c: number,
  step: number,
): Triangle[] {
  const p = units[v];
  const triangles: Triangle[] = [];
  for (const { other } of incident) {
    const q = units[other];
    const pole = normalizeVector(crossProduct(p, q));
    const u = crossProduct(pole, p);
    const total = Math.acos(Math.min(1, Math.max(-1, dotProduct(p, q))));
    const pieces = Math.max(1, Math.ceil(total / step));
    const at = (k: number, sigma: number): Vec3 => {
      const angle = (Math.min(k, pieces) * total) / pieces;
      const g = [0, 1, 2].map((i) => Math.cos(angle) * p[i] + Math.sin(angle) * u[i] + sigma * c * pole[i]);
      return scale(normalizeVector(g), ri);
    };
    for (let k = 0; k < Math.min(2, pieces); k++) {
      const [A, B, C, D] = [at(k, -1), at(k, 1), at(k + 1, -1), at(k + 1, 1)];
      triangles.push([A, B, D], [A, D, C]);
    }
  }
  return triangles;
}

/** The nearest distance from the centre at which the ray along the unit direction meets one of the triangles; else the fallback. */
function lowestHit(triangles: readonly Triangle[], direction: Vec3, fallback: number): number {
  let lowest = Infinity;
  for (const [a, b, c] of triangles) {
    const e1 = subtract(b, a);
    const e2 = subtract(c, a);
    const h = crossProduct(direction, e2);
    const det = dotProduct(e1, h);
    if (Math.abs(det) < 1e-18) continue;
    const f = 1 / det;
    const s: Vec3 = [-a[0], -a[1], -a[2]];
    const bu = f * dotProduct(s, h);
    const qv = crossProduct(s, e1);
    const bv = f * dotProduct(direction, qv);
    const tolerance = 1e-6;
    if (bu < -tolerance || bv < -tolerance || bu + bv > 1 + tolerance) continue;
    const distance = f * dotProduct(e2, qv);
    if (distance > 0) lowest = Math.min(lowest, distance);
  }
  return Number.isFinite(lowest) ? lowest : fallback;
}

/**
 * The height along the unit axis at which the line through the origin point
 * along the axis meets one of the triangles (the highest hit, or the lowest);
 * else the fallback.
 */
function axialHit(triangles: readonly Triangle[], origin: Vec3, axis: Vec3, fallback: number, lowest = false): number {
  let highest = -Infinity;
  let least = Infinity;
  for (const [a, b, c] of triangles) {
    const e1 = subtract(b, a);
    const e2 = subtract(c, a);
    const h = crossProduct(axis, e2);
    const det = dotProduct(e1, h);
    if (Math.abs(det) < 1e-18) continue;
    const f = 1 / det;
    const s = subtract(origin, a);
    const bu = f * dotProduct(s, h);
    const qv = crossProduct(s, e1);
    const bv = f * dotProduct(axis, qv);
    const tolerance = 1e-9;
    if (bu < -tolerance || bv < -tolerance || bu + bv > 1 + tolerance) continue;
    const height = f * dotProduct(e2, qv);
    highest = Math.max(highest, height);
    least = Math.min(least, height);
  }
  const hit = lowest ? least : highest;
  return Number.isFinite(hit) ? hit : fallback;
}

/**
 * The face planes of the kernel's sphere of the radius and segments (unit
 * normal, distance from the centre) with the largest angle between a
 * face's normal and its corners.
 */
function facetPlanes(kernel: MeshKernel, radius: number, segments: number): { normal: Vec3; offset: number; spread: number }[] {
  const { vertProperties: v, triVerts: t, numProp: k } = withSolids((scope) => scope.track(kernel.Manifold.sphere(radius, segments)).getMesh());
  const planes: { normal: Vec3; offset: number; spread: number }[] = [];
  for (let i = 0; i + 2 < t.length; i += 3) {
    const a: Vec3 = [v[t[i] * k], v[t[i] * k + 1], v[t[i] * k + 2]];
    const b: Vec3 = [v[t[i + 1] * k], v[t[i + 1] * k + 1], v[t[i + 1] * k + 2]];
    const c: Vec3 = [v[t[i + 2] * k], v[t[i + 2] * k + 1], v[t[i + 2] * k + 2]];
    const normal = normalizeVector(crossProduct(subtract(b, a), subtract(c, a)));
    const offset = dotProduct(normal, a);
    const nearest = Math.min(...[a, b, c].map((q) => dotProduct(normal, q) / Math.hypot(q[0], q[1], q[2])));
    planes.push({ normal, offset, spread: Math.acos(Math.min(1, nearest)) });
  }
  return planes;
}

/** Distance of the origin from the segment between two points of the plane. */
function segmentDistance(a: readonly number[], b: readonly number[]): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length2 = dx * dx + dy * dy;
  const t = length2 > 0 ? Math.min(1, Math.max(0, -(a[0] * dx + a[1] * dy) / length2)) : 0;
  return Math.hypot(a[0] + t * dx, a[1] + t * dy);
}

/**
 * Triangles between two closed outlines round the origin of a plane, both
 * counter-clockwise, the inner one inside the outer: corners numbered
 * outer first, then inner; each triangle counter-clockwise. Null when one
 * would not be.
 */
function ringBetween(outer: readonly [number, number][], inner: readonly [number, number][]): [number, number, number][] | null {
  const m = outer.length;
  const n = inner.length;
  const base = Math.atan2(outer[0][1], outer[0][0]);
  const turn = (q: readonly number[]) => {
    let angle = Math.atan2(q[1], q[0]) - base;
    while (angle < 0) angle += 2 * Math.PI;
    while (angle >= 2 * Math.PI) angle -= 2 * Math.PI;
    return angle;
  };
  const outerTurns = outer.map((q, i) => (i === 0 ? 0 : turn(q)));
  for (let i = 1; i < m; i++) if (!(outerTurns[i] > outerTurns[i - 1])) return null;
  let start = 0;
  for (let j = 1; j < n; j++) if (turn(inner[j]) < turn(inner[start])) start = j;
  const innerTurns = Array.from({ length: n }, (_, k) => turn(inner[(start + k) % n]));
  for (let k = 1; k < n; k++) if (!(innerTurns[k] > innerTurns[k - 1])) return null;
  const at = (i: number) => outer[i % m];
  const inAt = (k: number) => inner[(start + k) % n];
  const triangles: [number, number, number][] = [];
  const ccw = (a: readonly number[], b: readonly number[], q: readonly number[]) =>
    (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]) > 0;
  let i = 0;
  let k = 0;
  while (i < m || k < n) {
    const nextOuter = i < m ? (i + 1 < m ? outerTurns[i + 1] : 2 * Math.PI) : Infinity;
    const nextInner = k < n ? (k + 1 < n ? innerTurns[k + 1] : innerTurns[0] + 2 * Math.PI) : Infinity;
    // Step along the outline that turns least, unless that triangle would fold over.
    const outerStep = i < m && ccw(at(i), at(i + 1), inAt(k));
    const innerStep = k < n && ccw(at(i), inAt(k + 1), inAt(k));
    if (outerStep && (nextOuter <= nextInner || !innerStep)) {
      triangles.push([i % m, (i + 1) % m, m + ((start + k) % n)]);
      i++;
    } else if (innerStep) {
      triangles.push([i % m, m + ((start + k + 1) % n), m + ((start + k) % n)]);
      k++;
    } else {
      return null;
    }
  }
  return triangles;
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
