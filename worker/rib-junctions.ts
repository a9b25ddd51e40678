/**
 * The bottoms of the junctions of a directly built rib mesh (rib-mesh.ts).
 *
 * Round each junction the mesh's bottom is flat, on the inner radius. The
 * united pieces it stands for have more below it: their node cap reaches
 * down to the facets of the inner clipping sphere (or to its own bottom
 * where they lie deeper), and their bands' first steps lie a little lower
 * than the junction's faces. The junction makes that up by sinking its
 * bottom: the centre to the facets, and the corners by one share of their
 * own facet depth, as far as that volume, measured at a few points under
 * the cap and on each junction face, asks (about 1 % of the volume at
 * standard quality, 3 % at draft). The triangles stay as they are, and the
 * bottom keeps within the facet depth of the inner sphere.
 */
import { conesByDirection, sphereFacets } from './facets';
import type { MeshKernel } from './kernel';
import { rayTriangleDistance } from './ray-triangle';
import { crossProduct, dotProduct, normalizeVector, subtractVectors, type Vec3 } from './vectors';

/** The shape of a rib mesh, as far as its junction bottoms need it. */
export interface RibShape {
  /** The network's vertices, unit length. */
  units: readonly Vec3[];
  edges: readonly (readonly [number, number])[];
  /** Per vertex: its edges, each with its far end. */
  incident: readonly (readonly { edge: number; other: number }[])[];
  /** Per vertex: its outgoing edges, counter-clockwise seen from outside. */
  around: readonly (readonly number[])[];
  /** Surface points (unit directions): the vertices first, then the corners and the side samples. */
  points: readonly Vec3[];
  /** Per vertex: its corner points, counter-clockwise, the k-th one after the k-th outgoing edge. */
  fans: readonly (readonly number[])[];
  /** Per edge: the points along its left and right sides, from its first vertex's corners to its second's. */
  strips: readonly { left: readonly number[]; right: readonly number[] }[];
  /** The bands' side offset. */
  c: number;
  /** The node cap's radius across its axis (mm) and as an angle at the inner radius. */
  capLateral: number;
  capRadius: number;
}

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

/** Two unit directions across p. */
export function junctionBasis(p: Vec3): [Vec3, Vec3] {
  const helper: Vec3 = Math.abs(p[0]) < 0.9 ? [1, 0, 0] : [0, 1, 0];
  const e1 = normalizeVector(crossProduct(helper, p));
  const e2 = crossProduct(p, e1);
  return [e1, e2];
}

/**
 * The radius of every surface point's bottom vertex: the inner radius ri,
 * less where a junction sinks, for the mesh cut by the kernel's spheres of
 * the segments, with bands of the arc step.
 */
export function junctionBottoms(kernel: MeshKernel, shape: RibShape, ri: number, segments: number, step: number): Float64Array {
  const { units, edges, incident, around, points, fans, strips, c, capLateral, capRadius } = shape;
  // The node caps of the united pieces: polygons of these sides, reaching 0.25 below the inner radius.
  const capPolygon = Math.max(16, Math.round(segments / 2));
  const floor = ri - 0.25;
  // The facets of the inner clipping sphere. Per facet: normal and offset.
  const planes = sphereFacets(kernel, ri, segments).planes;
  const facets = new Float64Array(planes.length * 6);
  planes.forEach((f, i) => facets.set([...f.normal, f.offset], 6 * i));
  const facetsWithin = conesByDirection(planes, capRadius);
  const bottomRadius = new Float64Array(points.length).fill(ri);
  // A flat junction bottom lies on the inner radius, where the united pieces' node cap
  // reaches down to the facets of the inner clipping sphere. The junction makes up that
  // cap's foot by sinking its bottom: the centre to the facets, and the corners, by the
  // same share of their own facet depth, as far as the foot's volume asks.
  const footArea = capLateral * capLateral * polygonArea(capPolygon);
  const footRadius = Math.sqrt(footArea / Math.PI);
  const sinkJunction = (v: number) => {
    const p = units[v];
    const [e1, e2] = junctionBasis(p);
    const fan = fans[v];
    const n = fan.length;
    // The facets under the cap's foot, and under the junction's bottom out to the bands' first samples.
    let reach = capRadius;
    for (const e of around[v]) {
      const L = strips[e].left;
      const R = strips[e].right;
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
      const bands = Math.max(hitAlong(steps, 0, 0, 0, x / radius, y / radius, z / radius, ri), facetRadial(x / radius, y / radius, z / radius));
      missing += share * area * (radius - bands);
    };
    for (let k = 0; k < n; k++) triangle(v, fan[(k + 1) % n], fan[k], 1, n, (k + 1) % n, k);
    around[v].forEach((e, k) => {
      const L = strips[e].left;
      const R = strips[e].right;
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
      const bands = Math.max(facet, hitAlong(steps, ox, oy, oz, p[0], p[1], p[2], sphere));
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
      const area = ((ri * ri) / 2) * Math.hypot(...crossProduct(subtractVectors(B, A), subtractVectors(Q, A)));
      for (const point of [a, b, q]) if (own.includes(point)) sampleGain.set(point, (sampleGain.get(point) ?? 0) + area / 3);
    };
    for (const e of around[v]) {
      const L = strips[e].left;
      const R = strips[e].right;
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
  for (let v = 0; v < units.length; v++) sinkJunction(v);
  return bottomRadius;
}

/**
 * The bottom triangles of the first two steps of every band leaving the
 * junction, as the united pieces build them: corners at the inner radius,
 * each step split along the diagonal from its near edge's right side to its
 * far edge's left side; packed for `hitAlong`, three corners a triangle.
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
        set[at + 3 + i] = corner[3 * b + i];
        set[at + 6 + i] = corner[3 * d + i];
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
 * How far along the unit direction from the origin point the line meets
 * the nearest of the triangles ahead of it; else the fallback.
 */
function hitAlong(set: Float64Array, ox: number, oy: number, oz: number, dx: number, dy: number, dz: number, fallback: number): number {
  const origin = [ox, oy, oz];
  const direction = [dx, dy, dz];
  let found = Infinity;
  for (let at = 0; at < set.length; at += 9) {
    const t = rayTriangleDistance(set, at, at + 3, at + 6, origin, direction, 1e-6, 1e-18);
    if (t > 0) found = Math.min(found, t);
  }
  return Number.isFinite(found) ? found : fallback;
}
