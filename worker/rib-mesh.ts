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
 * too, where that keeps every face close to the inner radius, and it is
 * sunk to make up what the united pieces have below it: their node cap
 * reaches down to the facets of the inner clipping sphere (or to its own
 * bottom where they lie deeper), and their bands' first steps lie a little
 * lower than the junction's faces. The centre sinks to the facets and the
 * corners by one share of their own facet depth, as far as that volume,
 * measured at a few points under the cap and on each junction face, asks
 * (about 1 % of the volume at standard quality, 3 % at draft). The
 * triangles stay as they are, and the bottom keeps within the facet depth
 * of the inner sphere; the volume matches the pieces' to a few hundredths
 * of a per cent at every quality, large balls at draft included.
 *
 * `ribNetworkMesh` gives null for a network it does not cover (ends,
 * paths through vertices of degree 2, a junction so open that its node
 * cap shows, bands too short for their junction corners, bands whose flat
 * tops sag across below the outer clipping sphere's facets); the caller then
 * builds the bands and caps the plain way.
 */
import type { Manifold } from 'manifold-3d';
import { sphereFacets } from './facets';
import type { MeshKernel } from './kernel';
import type { SphereNetwork } from './sphere-networks';
import { solidFromMesh, withSolids } from './solids';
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

/** Area of the regular polygon of the sides inscribed in the unit circle. */
function polygonArea(sides: number): number {
  return (sides / 2) * Math.sin((2 * Math.PI) / sides);
}

/**
 * Where a node cap's foot under a flat junction is measured, on the unit
 * circle: 2 rings of equal area, 8 spokes, the outer ring turned by half a spoke.
 */
const footSamples = (() => {
  const rings = 2;
  const spokes = 8;
  const samples: number[] = [];
  for (let i = 0; i < rings; i++) {
    const r = Math.sqrt((i + 0.5) / rings);
    for (let j = 0; j < spokes; j++) {
      const angle = (2 * Math.PI * (j + 0.5 * (i % 2))) / spokes;
      samples.push(r * Math.cos(angle), r * Math.sin(angle));
    }
  }
  return Float64Array.from(samples);
})();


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
    const L = left.indices;
    const R = right.indices;
    for (let k = 0; k + 1 < L.length; k++) {
      triangles.push(T(R[k]), T(R[k + 1]), T(L[k + 1]), T(R[k]), T(L[k + 1]), T(L[k]));
      triangles.push(B(R[k]), B(L[k + 1]), B(R[k + 1]), B(R[k]), B(L[k]), B(L[k + 1]));
      triangles.push(B(L[k]), T(L[k]), T(L[k + 1]), B(L[k]), T(L[k + 1]), B(L[k + 1]));
      triangles.push(B(R[k]), B(R[k + 1]), T(R[k + 1]), B(R[k]), T(R[k + 1]), T(R[k]));
    }
  }

  // The node caps of the united pieces: polygons of these sides, reaching 0.25 below the inner radius.
  const capPolygon = Math.max(16, Math.round(segments / 2));
  const floor = ri - 0.25;
  // The facets of the inner clipping sphere. Per facet: normal and offset.
  const planes = sphereFacets(kernel, ri, segments).planes;
  const facets = new Float64Array(planes.length * 6);
  planes.forEach((f, i) => facets.set([...f.normal, f.offset], 6 * i));
  // The facets by their normals in cubes, so that the facets within an angle of a direction
  // are found among the cubes round that direction's.
  const spreads = planes.map((f) => f.spread);
  const largestSpread = Math.max(...spreads);
  const cube = Math.max(largestSpread + capRadius, 1e-3);
  const side = Math.ceil(2 / cube) + 1;
  const cell = (value: number) => Math.min(side - 1, Math.max(0, Math.floor((value + 1) / cube)));
  const cellOf = new Int32Array(planes.length);
  const cellStart = new Int32Array(side * side * side + 1);
  for (let i = 0; i < planes.length; i++) {
    cellOf[i] = (cell(facets[6 * i]) * side + cell(facets[6 * i + 1])) * side + cell(facets[6 * i + 2]);
    cellStart[cellOf[i] + 1]++;
  }
  for (let k = 0; k < side * side * side; k++) cellStart[k + 1] += cellStart[k];
  const cellFacets = new Int32Array(planes.length);
  const filled = cellStart.slice(0, side * side * side);
  for (let i = 0; i < planes.length; i++) cellFacets[filled[cellOf[i]]++] = i;
  // Every facet in the cubes within the span of p's cube, into the scratch list; their count.
  const gathered = new Int32Array(planes.length);
  const facetsAround = (p: Vec3, span: number): number => {
    const x = cell(p[0]);
    const y = cell(p[1]);
    const z = cell(p[2]);
    let count = 0;
    for (let i = Math.max(0, x - span); i <= Math.min(side - 1, x + span); i++)
      for (let j = Math.max(0, y - span); j <= Math.min(side - 1, y + span); j++) {
        const row = (i * side + j) * side;
        const from = cellStart[row + Math.max(0, z - span)];
        const to = cellStart[row + Math.min(side - 1, z + span) + 1];
        for (let k = from; k < to; k++) gathered[count++] = cellFacets[k];
      }
    return count;
  };
  // The facets a direction within the angle of p can pass through, and how far p lies outside each.
  const facetsWithin = (p: Vec3, angle: number): { facet: number; off: number }[] => {
    const found: { facet: number; off: number }[] = [];
    const limit = Math.cos(Math.min(Math.PI, largestSpread + angle + 1e-3));
    const count = facetsAround(p, Math.max(1, Math.ceil((angle + largestSpread) / cube)));
    for (let k = 0; k < count; k++) {
      const i = gathered[k];
      const cosine = facets[6 * i] * p[0] + facets[6 * i + 1] * p[1] + facets[6 * i + 2] * p[2];
      if (cosine > limit) {
        const off = Math.acos(Math.min(1, cosine)) - spreads[i];
        if (off < angle + 1e-3) found.push({ facet: i, off });
      }
    }
    return found;
  };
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
    const fan = fans[v];
    const n = fan.length;
    // The facets under the cap's foot, and under the junction's bottom out to the bands' first samples.
    let reach = capRadius;
    for (const e of around[v]) {
      const L = strips[e].left.indices;
      const R = strips[e].right.indices;
      const [l, r] = edges[e][0] === v ? [L[1], R[1]] : [L[L.length - 2], R[R.length - 2]];
      reach = Math.max(reach, Math.acos(Math.min(1, dotProduct(points[l], p))), Math.acos(Math.min(1, dotProduct(points[r], p))));
    }
    const within = facetsWithin(p, reach);
    const nearFacets = within.map((f) => f.facet);
    const nearby = within.filter((f) => f.off < capRadius + 1e-3).map((f) => f.facet);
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
    const facetRadial = (x: number, y: number, z: number) => {
      let radius = Infinity;
      for (const i of nearFacets) {
        const toward = facets[6 * i] * x + facets[6 * i + 1] * y + facets[6 * i + 2] * z;
        if (toward > 1e-9) radius = Math.min(radius, facets[6 * i + 3] / toward);
      }
      return Number.isFinite(radius) ? Math.min(ri, radius) : ri;
    };
    const steps = firstSteps(units, incident[v], v, ri, c, step);
    // The junction's bottom: its fan and the first step of every band leaving it. Over it
    // the united bands lie on their own first steps, or on the facets; the volume each
    // of the junction's own points gains per millimetre it sinks is a third of its triangles' area.
    let missing = 0;
    let centreGain = 0;
    const cornerGain = new Float64Array(n);
    const triangle = (a: number, b: number, q: number, share: number, ga: number, gb: number, gq: number) => {
      const A = points[a];
      const B = points[b];
      const Q = points[q];
      const ux = B[0] - A[0], uy = B[1] - A[1], uz = B[2] - A[2];
      const wx = Q[0] - A[0], wy = Q[1] - A[1], wz = Q[2] - A[2];
      const area = ((ri * ri) / 2) * Math.hypot(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx);
      for (const g of [ga, gb, gq]) {
        if (g === n) centreGain += area / 3;
        else if (g >= 0) cornerGain[g] += area / 3;
      }
      // At the centroid: the bottom's radius against the bands'.
      const x = (ri * (A[0] + B[0] + Q[0])) / 3;
      const y = (ri * (A[1] + B[1] + Q[1])) / 3;
      const z = (ri * (A[2] + B[2] + Q[2])) / 3;
      const radius = Math.hypot(x, y, z);
      const bands = Math.max(hitAlong(steps, 0, 0, 0, x / radius, y / radius, z / radius, false, ri), facetRadial(x / radius, y / radius, z / radius));
      missing += share * area * (radius - bands);
    };
    for (let k = 0; k < n; k++) triangle(v, fan[(k + 1) % n], fan[k], 1, n, (k + 1) % n, k);
    around[v].forEach((e, k) => {
      const L = strips[e].left.indices;
      const R = strips[e].right.indices;
      // A band of a single step is the first step of both its junctions.
      const share = L.length === 2 ? 0.5 : 1;
      if (edges[e][0] === v) {
        // Leaving the junction: the right side starts at the corner before the band, the left at the one after it.
        const right = (k + n - 1) % n;
        triangle(R[0], L[1], R[1], share, right, -1, -1);
        triangle(R[0], L[0], L[1], share, right, k, -1);
      } else {
        const m = L.length - 2;
        const right = (k + n - 1) % n;
        triangle(R[m], L[m + 1], R[m + 1], share, -1, right, k);
        triangle(R[m], L[m], L[m + 1], share, -1, -1, right);
      }
    });
    // Within the node cap's foot, over a circle of the cap polygon's area, the bands reach
    // down to the cap's bottom or to the facets where these lie higher.
    let foot = 0;
    for (let k = 0; k < footSamples.length; k += 2) {
      const x = footRadius * footSamples[k];
      const y = footRadius * footSamples[k + 1];
      const facet = facetAxial(x, y);
      const ox = x * e1[0] + y * e2[0];
      const oy = x * e1[1] + y * e2[1];
      const oz = x * e1[2] + y * e2[2];
      const sphere = Math.sqrt(Math.max(0, ri * ri - x * x - y * y));
      const bands = Math.max(facet, hitAlong(steps, ox, oy, oz, p[0], p[1], p[2], false, sphere));
      foot += Math.max(0, bands - Math.max(facet, floor));
    }
    missing += (foot * footArea) / (footSamples.length / 2);
    if (!(missing > 0)) return;
    // The centre sinks to the facets (no deeper than the cap's bottom), and the corners by one
    // share of their own facet depth, as far as the missing volume asks.
    const centreDepth = Math.min(ri - floor, ri - facetRadial(p[0], p[1], p[2]));
    const centre = centreDepth * centreGain;
    const cornerDepth = fan.map((corner) => Math.min(ri - floor, ri - facetRadial(...points[corner])));
    let corners = 0;
    for (let k = 0; k < n; k++) corners += cornerDepth[k] * cornerGain[k];
    if (missing <= centre || !(corners > 0)) {
      bottomRadius[v] = ri - centreDepth * Math.min(1, missing / Math.max(centre, 1e-30));
      return;
    }
    const share = Math.min(1, (missing - centre) / corners);
    bottomRadius[v] = ri - centreDepth;
    fan.forEach((corner, k) => (bottomRadius[corner] = ri - share * cornerDepth[k]));
    const left = missing - centre - corners;
    if (!(left > 0)) return;
    // Where the bands' first steps are short, the corners gain too little: the bands'
    // first samples sink as well, by one share of their facet depth, over their two steps.
    const sampleGain = new Map<number, number>();
    const add = (a: number, b: number, q: number, own: readonly number[]) => {
      const [A, B, Q] = [points[a], points[b], points[q]];
      const area = ((ri * ri) / 2) * Math.hypot(...crossProduct(subtract(B, A), subtract(Q, A)));
      for (const point of [a, b, q]) if (own.includes(point)) sampleGain.set(point, (sampleGain.get(point) ?? 0) + area / 3);
    };
    for (const e of around[v]) {
      const L = strips[e].left.indices;
      const R = strips[e].right.indices;
      if (L.length < 3) continue;
      const m = edges[e][0] === v ? 0 : L.length - 3;
      const own = edges[e][0] === v ? [L[1], R[1]] : [L[m + 1], R[m + 1]];
      for (const k of edges[e][0] === v ? [0, 1] : [m, m + 1]) {
        add(R[k], L[k + 1], R[k + 1], own);
        add(R[k], L[k], L[k + 1], own);
      }
    }
    let samples = 0;
    const sampleDepth = new Map<number, number>();
    for (const [point, gain] of sampleGain) {
      const depth = Math.max(0, bottomRadius[point] - Math.max(floor, facetRadial(...points[point])));
      sampleDepth.set(point, depth);
      samples += depth * gain;
    }
    if (!(samples > 0)) return;
    const sampleShare = Math.min(1, left / samples);
    for (const [point, depth] of sampleDepth) bottomRadius[point] -= sampleShare * depth;
  };
  for (let v = 0; v < vertexCount; v++) sinkJunction(v);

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
 * The bottom triangles of the first two steps of every band leaving the
 * junction, as the united pieces build them: corners at the inner radius,
 * each step split along the diagonal from its near edge's right side to its
 * far edge's left side; packed for `hitAlong`.
 */
function firstSteps(
  units: readonly Vec3[],
  incident: readonly { other: number }[],
  v: number,
  ri: number,
  c: number,
  step: number,
): Float64Array {
  const p = units[v];
  const set = new Float64Array(incident.length * 4 * 9);
  let at = 0;
  const corner = new Float64Array(12);
  for (const { other } of incident) {
    const q = units[other];
    const pole = normalizeVector(crossProduct(p, q));
    const u = crossProduct(pole, p);
    const total = Math.acos(Math.min(1, Math.max(-1, dotProduct(p, q))));
    const pieces = Math.max(1, Math.ceil(total / step));
    const place = (slot: number, k: number, sigma: number) => {
      const angle = (Math.min(k, pieces) * total) / pieces;
      const gx = Math.cos(angle) * p[0] + Math.sin(angle) * u[0] + sigma * c * pole[0];
      const gy = Math.cos(angle) * p[1] + Math.sin(angle) * u[1] + sigma * c * pole[1];
      const gz = Math.cos(angle) * p[2] + Math.sin(angle) * u[2] + sigma * c * pole[2];
      const f = ri / Math.hypot(gx, gy, gz);
      corner[3 * slot] = gx * f;
      corner[3 * slot + 1] = gy * f;
      corner[3 * slot + 2] = gz * f;
    };
    const push = (a: number, b: number, d: number) => {
      for (let i = 0; i < 3; i++) {
        set[at + i] = corner[3 * a + i];
        set[at + 3 + i] = corner[3 * b + i] - corner[3 * a + i];
        set[at + 6 + i] = corner[3 * d + i] - corner[3 * a + i];
      }
      at += 9;
    };
    for (let k = 0; k < Math.min(2, pieces); k++) {
      // A, B at the near edge (right, left), C, D at the far edge.
      place(0, k, -1);
      place(1, k, 1);
      place(2, k + 1, -1);
      place(3, k + 1, 1);
      push(0, 1, 3);
      push(0, 3, 2);
    }
  }
  return at === set.length ? set : set.slice(0, at);
}

/**
 * How far along the unit direction from the origin point the line meets one
 * of the triangles: the nearest hit, or with `farthest` the farthest; else the fallback.
 */
function hitAlong(
  set: Float64Array,
  ox: number,
  oy: number,
  oz: number,
  dx: number,
  dy: number,
  dz: number,
  farthest: boolean,
  fallback: number,
): number {
  let found = farthest ? -Infinity : Infinity;
  for (let at = 0; at < set.length; at += 9) {
    const e1x = set[at + 3], e1y = set[at + 4], e1z = set[at + 5];
    const e2x = set[at + 6], e2y = set[at + 7], e2z = set[at + 8];
    const hx = dy * e2z - dz * e2y, hy = dz * e2x - dx * e2z, hz = dx * e2y - dy * e2x;
    const det = e1x * hx + e1y * hy + e1z * hz;
    if (Math.abs(det) < 1e-18) continue;
    const f = 1 / det;
    const sx = ox - set[at], sy = oy - set[at + 1], sz = oz - set[at + 2];
    const u = f * (sx * hx + sy * hy + sz * hz);
    if (u < -1e-6 || u > 1 + 1e-6) continue;
    const qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const w = f * (dx * qx + dy * qy + dz * qz);
    if (w < -1e-6 || u + w > 1 + 1e-6) continue;
    const t = f * (e2x * qx + e2y * qy + e2z * qz);
    if (!(t > 0)) continue;
    found = farthest ? Math.max(found, t) : Math.min(found, t);
  }
  return Number.isFinite(found) ? found : fallback;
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
