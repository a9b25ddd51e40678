/**
 * A lattice whose struts close every cell, built directly as the solid
 * their union is: a shell whose two surfaces ripple over the struts.
 *
 * The struts are round rods of radius r along the chords with a ball at
 * every node, so each is a capsule, and a ray from the ball's centre
 * meets a capsule in one stretch (a capsule is convex). Where the struts
 * are much wider than the cells, the stretches of every ray overlap into
 * one: the union is the set of points between an inner and an outer
 * radius that vary with the direction, the struts' own inner and outer
 * envelope. That solid is written as two radial surfaces over a geodesic
 * sphere, each vertex where its ray leaves the struts, instead of
 * uniting thousands of tubes that each cross hundreds of others.
 *
 * Each ray is also checked with the struts thinned by how far a point of
 * the solid can lie from the nearest sampled ray: when every thinned ray
 * is still one stretch, the wall between the rays has no gap either.
 * Any ray that is not one stretch (an open cell, a pocket in the wall)
 * returns null, and the caller unites the struts. The sampling follows
 * the cells and the struts' own segments, so the mesh is finer than the
 * ripples everywhere; it is decided by geometry only.
 */
import type { Manifold } from 'manifold-3d';
import { conesByDirection, type DirectionCone, type NearCone } from './facets';
import type { MeshKernel } from './kernel';
import { solidFromMesh } from './solids';
import { geodesicSphere, type SphereNetwork, type Tessellation } from './sphere-networks';
import { dotProduct, normalizeVector, type Vec3 } from './vectors';

/** The finest geodesic subdivision the surfaces take (20f² triangles each). */
const largestFrequency = 64;

/** How far ray stretches may stand apart and still count as one (mm). */
const joinSlack = 1e-9;

/** Where the ray from the origin along u (unit) meets the ball of radius r about c: the stretch widened to hold it. */
function widenByBall(u: Vec3, cx: number, cy: number, cz: number, r: number, stretch: [number, number]): void {
  const b = u[0] * cx + u[1] * cy + u[2] * cz;
  const disc = b * b - (cx * cx + cy * cy + cz * cz) + r * r;
  if (disc < 0) return;
  const root = Math.sqrt(disc);
  if (b - root < stretch[0]) stretch[0] = b - root;
  if (b + root > stretch[1]) stretch[1] = b + root;
}

/**
 * Where the ray from the origin along u lies within radius r of the
 * segment pq, as [from, to] along it (clipped to t ≥ 0), or null.
 */
function capsuleStretch(u: Vec3, p: Vec3, q: Vec3, r: number): [number, number] | null {
  const stretch: [number, number] = [Infinity, -Infinity];
  widenByBall(u, p[0], p[1], p[2], r, stretch);
  widenByBall(u, q[0], q[1], q[2], r, stretch);
  const dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  const dd = dx * dx + dy * dy + dz * dz;
  if (dd > 0) {
    const ud = (u[0] * dx + u[1] * dy + u[2] * dz) / dd;
    const pd = (p[0] * dx + p[1] * dy + p[2] * dz) / dd;
    // The part of the ray within r of the line, across the axis: |a t + b| ≤ r.
    const ax = u[0] - ud * dx, ay = u[1] - ud * dy, az = u[2] - ud * dz;
    const bx = pd * dx - p[0], by = pd * dy - p[1], bz = pd * dz - p[2];
    const A = ax * ax + ay * ay + az * az;
    const B = ax * bx + ay * by + az * bz;
    const C = bx * bx + by * by + bz * bz - r * r;
    const disc = B * B - A * C;
    if (A > 1e-18 && disc >= 0) {
      const root = Math.sqrt(disc);
      let lo = (-B - root) / A;
      let hi = (-B + root) / A;
      // And between the ends' planes: 0 ≤ (t u − p)·d / |d|² ≤ 1.
      if (ud > 1e-18) {
        lo = Math.max(lo, pd / ud);
        hi = Math.min(hi, (1 + pd) / ud);
      } else if (ud < -1e-18) {
        lo = Math.max(lo, (1 + pd) / ud);
        hi = Math.min(hi, pd / ud);
      } else if (pd > 0 || pd < -1) {
        hi = -Infinity;
      }
      if (hi >= lo) {
        if (lo < stretch[0]) stretch[0] = lo;
        if (hi > stretch[1]) stretch[1] = hi;
      }
    }
  }
  if (!(stretch[1] >= 0) || !(stretch[1] >= stretch[0])) return null;
  stretch[0] = Math.max(0, stretch[0]);
  return stretch;
}

/** The one stretch the stretches make together, or null when they leave a gap (or there are none). */
function joinedStretch(stretches: [number, number][]): [number, number] | null {
  if (stretches.length === 0) return null;
  stretches.sort((x, y) => x[0] - y[0]);
  let [from, to] = stretches[0];
  for (let k = 1; k < stretches.length; k++) {
    const [a, b] = stretches[k];
    if (a > to + joinSlack) return null;
    to = Math.max(to, b);
  }
  return [from, to];
}

/**
 * The union of capsules of radius r along the chords, as a directly
 * written solid, or null when some ray through it is not one stretch.
 * `network` is the network the chords follow (its sides set the rays'
 * spacing); `segments` the struts' own circular segments.
 */
export function rippledLattice(
  kernel: MeshKernel,
  network: SphereNetwork,
  chords: readonly (readonly [Vec3, Vec3])[],
  strutRadius: number,
  segments: number,
): Manifold | null {
  if (chords.length === 0) return null;
  // Each chord as the cone of directions its capsule can meet.
  let farthest = 0;
  const cones: DirectionCone[] = chords.map(([p, q]) => {
    const mid = normalizeVector([p[0] + q[0], p[1] + q[1], p[2] + q[2]]);
    const half = Math.max(angle(mid, p), angle(mid, q));
    const near = Math.min(Math.hypot(...p), Math.hypot(...q)) * Math.cos(half);
    farthest = Math.max(farthest, Math.hypot(...p) + strutRadius, Math.hypot(...q) + strutRadius);
    const reach = strutRadius >= near ? Math.PI : Math.asin(strutRadius / near);
    return { normal: mid, spread: Math.min(Math.PI, half + reach) };
  });
  // Rays finer than half the network's shortest side and than the struts' own segments at the outside.
  let side = Math.PI;
  for (const [a, b] of network.edges) side = Math.min(side, angle(network.vertices[a], network.vertices[b]));
  const step = Math.min(side / 2, (2 * Math.PI * strutRadius) / segments / farthest);
  // The icosahedron's edge spans 1.107 rad; subdivision f cuts it into f. Where only the thinned
  // struts leave gaps, the rays are sampled twice as finely once more.
  const frequency = Math.ceil(1.1071487 / Math.max(step, 1e-6));
  if (frequency > largestFrequency) return null;
  const near = conesByDirection(cones, 0);
  let sampled = sampleEnvelope(geodesicSphere(frequency), chords, near, strutRadius, farthest);
  if (sampled === 'coarse' && frequency < largestFrequency) {
    sampled = sampleEnvelope(geodesicSphere(Math.min(largestFrequency, 2 * frequency)), chords, near, strutRadius, farthest);
  }
  if (typeof sampled === 'string') return null;
  const { sphere, inner, outer, reachesCentre } = sampled;
  // Either every ray starts at the centre (a full ball) or none does.
  const full = reachesCentre === sphere.vertices.length;
  if (reachesCentre > 0 && !full) return null;
  const count = sphere.vertices.length;
  const positions = new Float32Array((full ? 1 : 2) * 3 * count);
  sphere.vertices.forEach((u, v) => {
    positions.set([u[0] * outer[v], u[1] * outer[v], u[2] * outer[v]], 3 * v);
    if (!full) positions.set([u[0] * inner[v], u[1] * inner[v], u[2] * inner[v]], 3 * (count + v));
  });
  const triangles = new Uint32Array((full ? 1 : 2) * 3 * sphere.faces.length);
  sphere.faces.forEach(([a, b, c], k) => {
    triangles.set([a, b, c], 3 * k);
    // The inner surface faces the centre.
    if (!full) triangles.set([count + a, count + c, count + b], 3 * (sphere.faces.length + k));
  });
  return solidFromMesh(kernel, { vertProperties: positions, triVerts: triangles }, (solid) => solid.volume() > 0);
}

/** Where every sampled ray enters and leaves the struts, and how many rays start at the centre. */
interface Envelope {
  sphere: Tessellation;
  inner: Float64Array;
  outer: Float64Array;
  reachesCentre: number;
}

/**
 * The struts' envelope along the rays to the sphere's vertices; 'open'
 * where a ray is not one stretch (an open cell, a gap), 'coarse' where
 * only the struts thinned by the rays' spacing leave a gap.
 */
function sampleEnvelope(
  sphere: Tessellation,
  chords: readonly (readonly [Vec3, Vec3])[],
  near: (p: Vec3, angle: number) => NearCone[],
  strutRadius: number,
  farthest: number,
): Envelope | 'open' | 'coarse' {
  // A point of the solid lies within this of the nearest sampled ray's point at its radius.
  let widest = 0;
  for (const [a, b] of sphere.faces) widest = Math.max(widest, angle(sphere.vertices[a], sphere.vertices[b]));
  // Within a triangle, a point is at most its circumradius, 1/√3 of the widest edge, from a corner's ray.
  const thinned = strutRadius - 0.6 * farthest * widest;
  const inner = new Float64Array(sphere.vertices.length);
  const outer = new Float64Array(sphere.vertices.length);
  let reachesCentre = 0;
  let coarse = !(thinned > 0);
  for (let v = 0; v < sphere.vertices.length; v++) {
    const u = sphere.vertices[v];
    const full: [number, number][] = [];
    const thin: [number, number][] = [];
    for (const { facet } of near(u, 0)) {
      const [p, q] = chords[facet];
      const stretch = capsuleStretch(u, p, q, strutRadius);
      if (!stretch) continue;
      full.push(stretch);
      if (coarse) continue;
      const core = capsuleStretch(u, p, q, thinned);
      if (core) thin.push(core);
    }
    const whole = joinedStretch(full);
    if (!whole) return 'open';
    if (!coarse && !joinedStretch(thin)) coarse = true;
    inner[v] = whole[0];
    outer[v] = whole[1];
    if (whole[0] === 0) reachesCentre++;
  }
  return coarse ? 'coarse' : { sphere, inner, outer, reachesCentre };
}

function angle(a: readonly number[], b: readonly number[]): number {
  return Math.acos(Math.min(1, Math.max(-1, dotProduct(a, b) / (Math.hypot(a[0], a[1], a[2]) * Math.hypot(b[0], b[1], b[2])))));
}
