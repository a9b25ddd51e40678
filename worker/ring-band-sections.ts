/**
 * Ring bands too wide for the loop they follow. A ring band takes its
 * cross-section at every sample of the loop, square to it. Where the loop
 * turns tighter than half the band is wide, neighbouring cross-sections
 * cross on the inner side of the turn and the band would fold through
 * itself; where the loop comes back near itself, the band would overlap
 * its own other stretch. The kernel takes such a mesh (every edge has its
 * two triangles), but its booleans with it are undefined: the ball comes
 * out with surfaces doubled along the fold, which readers of the file see
 * as edges of four triangles.
 *
 * Such a band is laid out here so that it cannot cross itself. On the
 * inner side of a tight turn the cross-sections that would cross end
 * together at one point, near the turn's centre, so that the band's inner
 * side there is that point: the band covers the inside of the turn as a
 * fan. Where the band still overlaps another stretch of itself, the loop is
 * cut into stretches that do not, each closed by flat ends at its cuts;
 * neighbouring stretches share those end faces exactly, and the kernel's
 * union joins them there and takes the overlaps apart.
 */
import type { Manifold } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import { solidFromMesh, unionAll, withSolids } from './solids';
import { crossProduct, dotProduct, normalizeVector, slerpUnit, subtractVectors, type Vec3 } from './vectors';

/** The cross-section of a ring band: samples across it and the height of each, 0 inner, 1 outer. */
export interface BandProfile {
  /** Steps across the band: samples at s = −1 + 2j/steps for j = 0 … steps. */
  steps: number;
  height: (s: number) => number;
}

/** Rounded: a dome from a tenth of the height at the edges to the full height on the centre line. Flat: full height. */
export function ringBandProfile(rounded: boolean, flatSteps = 1): BandProfile {
  return rounded
    ? { steps: 8, height: (s) => 0.1 + 0.9 * Math.sqrt(Math.max(0, 1 - s * s)) }
    : { steps: flatSteps, height: () => 1 };
}

/** One cross-section: the unit direction of every sample across the band, and which of its ends are shared. */
interface Section {
  directions: Vec3[];
  /** Per end (0 the −1 side, 1 the +1 side): the fan it ends in, or −1. */
  fans: [number, number];
}

/** Samples of a ring band along a loop, laid out so that the band does not fold through itself. */
export interface RingBandLayout {
  sections: Section[];
  profile: BandProfile;
}

/** The fan sample j of the section ends in, or −1 (also for every sample but the two ends). */
function fanAt(section: Section, j: number, last: number): number {
  return j === 0 ? section.fans[0] : j === last ? section.fans[1] : -1;
}

const acrossAt = (profile: BandProfile, j: number) => -1 + (2 * j) / profile.steps;

/** True when the great-circle arcs a1–a2 and b1–b2 (each shorter than a quarter turn) cross. */
function arcsCross(a1: Vec3, a2: Vec3, b1: Vec3, b2: Vec3): boolean {
  const na = crossProduct(a1, a2);
  const nb = crossProduct(b1, b2);
  if (dotProduct(na, b1) * dotProduct(na, b2) >= 0) return false;
  if (dotProduct(nb, a1) * dotProduct(nb, a2) >= 0) return false;
  return dotProduct(a1, b1) > 0;
}

/** Where the arcs a1–a2 and b1–b2 cross, when they do. */
function arcCrossing(a1: Vec3, a2: Vec3, b1: Vec3, b2: Vec3): Vec3 {
  const x = normalizeVector(crossProduct(crossProduct(a1, a2), crossProduct(b1, b2)));
  return dotProduct(x, a1) >= 0 ? x : [-x[0], -x[1], -x[2]];
}

/** The centre point and side direction of every sample, as the ring band takes them. */
function sampleFrames(loop: readonly Vec3[]): { points: Vec3[]; sides: Vec3[] } {
  const n = loop.length;
  const points: Vec3[] = [];
  const sides: Vec3[] = [];
  for (let i = 0; i < n; i++) {
    const p = normalizeVector(loop[i]);
    const tangent = normalizeVector(subtractVectors(loop[(i + 1) % n], loop[(i + n - 1) % n]));
    points.push(p);
    sides.push(normalizeVector(crossProduct(p, tangent)));
  }
  return { points, sides };
}

const sideDirection = (p: Vec3, d: Vec3, s: number, c: number): Vec3 =>
  normalizeVector([p[0] + s * c * d[0], p[1] + s * c * d[1], p[2] + s * c * d[2]]);

/**
 * How far apart, in samples, two cross-sections may lie and still be
 * taken as one turn whose inner side ends in a fan.
 */
const turnWindow = (count: number) => Math.max(2, Math.floor(count / 8));

/**
 * For one side of the band, the fan each sample's cross-section ends in
 * (−1 for none) and the fans' points: every run of neighbouring
 * cross-sections whose halves on this side cross each other ends at one
 * point, the mean of the crossings of its neighbouring halves.
 */
function sideFans(points: readonly Vec3[], ends: readonly Vec3[]): { fan: Int32Array; fanPoints: Vec3[] } {
  const n = points.length;
  const window = turnWindow(n);
  // linked[i]: cross-sections i and i + 1 end in the same fan.
  const linked = new Uint8Array(n);
  let fan: Int32Array = new Int32Array(n).fill(-1);
  let fanPoints: Vec3[] = [];
  const endOf = (i: number) => (fan[i] >= 0 ? fanPoints[fan[i]] : ends[i]);
  for (let round = 0; round < n; round++) {
    let changed = false;
    for (let i = 0; i < n; i++) {
      for (let w = 1; w <= window; w++) {
        const j = (i + w) % n;
        if (fan[i] >= 0 && fan[i] === fan[j]) continue;
        if (!arcsCross(points[i], endOf(i), points[j], endOf(j))) continue;
        for (let k = 0; k < w; k++) {
          if (!linked[(i + k) % n]) changed = true;
          linked[(i + k) % n] = 1;
        }
      }
    }
    if (!changed) break;
    ({ fan, fanPoints } = fansOfLinks(points, ends, linked));
  }
  return { fan, fanPoints };
}

/** The fans of linked runs of cross-sections and their points. */
function fansOfLinks(points: readonly Vec3[], ends: readonly Vec3[], linked: Uint8Array): { fan: Int32Array; fanPoints: Vec3[] } {
  const n = points.length;
  const fan: Int32Array = new Int32Array(n).fill(-1);
  const fanPoints: Vec3[] = [];
  // Start after a break in the links, or anywhere when the whole loop is one fan.
  let start = 0;
  while (start < n && linked[(start + n - 1) % n]) start++;
  if (start === n) start = 0;
  for (let k = 0; k < n; k++) {
    const i = (start + k) % n;
    if (!linked[i] || fan[i] >= 0) continue;
    const id = fanPoints.length;
    const sum: Vec3 = [0, 0, 0];
    let crossings = 0;
    let j = i;
    fan[j] = id;
    while (linked[j] && fan[(j + 1) % n] < 0) {
      const next = (j + 1) % n;
      fan[next] = id;
      if (arcsCross(points[j], ends[j], points[next], ends[next])) {
        const x = arcCrossing(points[j], ends[j], points[next], ends[next]);
        sum[0] += x[0];
        sum[1] += x[1];
        sum[2] += x[2];
        crossings++;
      }
      j = next;
    }
    if (crossings === 0) {
      for (let m = i; ; m = (m + 1) % n) {
        sum[0] += ends[m][0];
        sum[1] += ends[m][1];
        sum[2] += ends[m][2];
        if (m === j) break;
      }
    }
    fanPoints.push(normalizeVector(sum));
  }
  return { fan, fanPoints };
}

/**
 * The samples of a ring band of side offset c along the loop: as the ring
 * band takes them, square to the loop across its whole width, except
 * where cross-sections would cross on the inner side of a turn; there
 * they end in a fan, and every cross-section is sampled on the centre
 * line too, so that a fan of the inner side leaves the outer half as it
 * was.
 */
export function ringBandLayout(loop: readonly Vec3[], c: number, rounded: boolean): RingBandLayout {
  const { points, sides } = sampleFrames(loop);
  const n = points.length;
  const fans = ([-1, 1] as const).map((sigma) => sideFans(points, points.map((p, i) => sideDirection(p, sides[i], sigma, c))));
  const folds = fans.some((side) => side.fanPoints.length > 0);
  const profile = ringBandProfile(rounded, folds ? 2 : 1);
  const sections: Section[] = [];
  for (let i = 0; i < n; i++) {
    const directions: Vec3[] = [];
    for (let j = 0; j <= profile.steps; j++) {
      const s = acrossAt(profile, j);
      const side = fans[s < 0 ? 0 : 1];
      const f = side.fan[i];
      if (s === 0 || f < 0) directions.push(sideDirection(points[i], sides[i], s, c));
      else if (Math.abs(s) === 1) directions.push(side.fanPoints[f]);
      else directions.push(slerpUnit(points[i], side.fanPoints[f], Math.abs(s)));
    }
    sections.push({ directions, fans: [fans[0].fan[i], fans[1].fan[i]] });
  }
  return { sections, profile };
}

/**
 * Whether the band of the sections from `from` on, `count` of them (all
 * of them closed into a ring when `count` is the number of sections), has
 * two edges of its outline that cross: cross-sections and side edges that
 * share no end.
 */
function crossesItself(layout: RingBandLayout, from: number, count: number): boolean {
  const { sections, profile } = layout;
  const n = sections.length;
  const ring = count === n;
  const last = profile.steps;
  const half = last % 2 === 0 ? last / 2 : -1;
  // Ends are told apart by number: sample corners, and the fans of each side.
  const endId = (i: number, j: number) => {
    const f = fanAt(sections[i], j, last);
    return f >= 0 ? -(2 * f + (j === 0 ? 1 : 2)) : i * (last + 1) + j;
  };
  type Edge = { a: Vec3; b: Vec3; ends: [number, number]; middle: Vec3; cos: number; sin: number };
  const edges: Edge[] = [];
  const edge = (i: number, j: number, k: number, l: number) => {
    const [ea, eb] = [endId(i, j), endId(k, l)];
    if (ea === eb) return;
    const a = sections[i].directions[j];
    const b = sections[k].directions[l];
    const middle = normalizeVector([a[0] + b[0], a[1] + b[1], a[2] + b[2]]);
    const reach = Math.acos(Math.min(1, dotProduct(a, middle)));
    edges.push({ a, b, ends: [ea, eb], middle, cos: Math.cos(reach), sin: Math.sin(reach) });
  };
  for (let k = 0; k < count; k++) {
    const i = (from + k) % n;
    // The cross-section: great arcs from each side to the centre line, or one arc across.
    if (half > 0) {
      edge(i, 0, i, half);
      edge(i, half, i, last);
    } else edge(i, 0, i, last);
    if (k === count - 1 && !ring) continue;
    const next = (i + 1) % n;
    edge(i, 0, next, 0);
    edge(i, last, next, last);
  }
  for (let x = 0; x < edges.length; x++) {
    const e = edges[x];
    for (let y = x + 1; y < edges.length; y++) {
      const f = edges[y];
      if (e.ends[0] === f.ends[0] || e.ends[0] === f.ends[1] || e.ends[1] === f.ends[0] || e.ends[1] === f.ends[1]) continue;
      // Edges whose middles lie farther apart than their reaches together cannot cross.
      if (dotProduct(e.middle, f.middle) < e.cos * f.cos - e.sin * f.sin) continue;
      if (arcsCross(e.a, e.b, f.a, f.b)) return true;
    }
  }
  return false;
}

/**
 * The band of `count` sections from `from` on as a mesh for the kernel,
 * closed into a ring when `count` is all of them, else capped flat at both
 * ends. Every triangle is wound as `buildRingBand` winds it; the sections
 * ending in one fan share its two vertices there.
 */
function stretchMesh(layout: RingBandLayout, from: number, count: number, ri: number, ro: number): { vertProperties: Float32Array; triVerts: Uint32Array } {
  const { sections, profile } = layout;
  const n = sections.length;
  const ring = count === n;
  const positions: number[] = [];
  const fanVertices = new Map<string, number>();
  const vertex = (q: Vec3, radius: number) => {
    positions.push(q[0] * radius, q[1] * radius, q[2] * radius);
    return positions.length / 3 - 1;
  };
  const top: number[][] = [];
  const bottom: number[][] = [];
  for (let k = 0; k < count; k++) {
    const section = sections[(from + k) % n];
    const t: number[] = [];
    const b: number[] = [];
    for (let j = 0; j <= profile.steps; j++) {
      const q = section.directions[j];
      const outer = ri + (ro - ri) * profile.height(acrossAt(profile, j));
      const f = fanAt(section, j, profile.steps);
      if (f < 0) {
        t.push(vertex(q, outer));
        b.push(vertex(q, ri));
        continue;
      }
      const key = `${j} ${f}`;
      let shared = fanVertices.get(key);
      if (shared === undefined) {
        shared = vertex(q, outer);
        vertex(q, ri);
        fanVertices.set(key, shared);
      }
      t.push(shared);
      b.push(shared + 1);
    }
    top.push(t);
    bottom.push(b);
  }
  const triangles: number[] = [];
  const triangle = (a: number, b: number, c: number) => {
    if (a !== b && b !== c && c !== a) triangles.push(a, b, c);
  };
  const steps = profile.steps;
  for (let i = 0; i < (ring ? count : count - 1); i++) {
    const k = (i + 1) % count;
    const [O, I] = [top, bottom];
    for (let j = 0; j < steps; j++) {
      triangle(O[i][j], O[k][j], O[k][j + 1]);
      triangle(O[i][j], O[k][j + 1], O[i][j + 1]);
      triangle(I[i][j], I[i][j + 1], I[k][j + 1]);
      triangle(I[i][j], I[k][j + 1], I[k][j]);
    }
    triangle(O[i][0], I[i][0], I[k][0]);
    triangle(O[i][0], I[k][0], O[k][0]);
    triangle(O[i][steps], O[k][steps], I[k][steps]);
    triangle(O[i][steps], I[k][steps], I[i][steps]);
  }
  if (!ring) {
    const z = count - 1;
    for (let j = 0; j < steps; j++) {
      triangle(top[0][j], top[0][j + 1], bottom[0][j + 1]);
      triangle(top[0][j], bottom[0][j + 1], bottom[0][j]);
      triangle(top[z][j], bottom[z][j], bottom[z][j + 1]);
      triangle(top[z][j], bottom[z][j + 1], top[z][j + 1]);
    }
  }
  return { vertProperties: new Float32Array(positions), triVerts: new Uint32Array(triangles) };
}

/** Most stretches a band that overlaps itself is cut into. */
const maxStretches = 16;

/**
 * The ring band of the layout between the radii: one mesh when it does
 * not overlap itself, else the union of stretches that do not, cut where
 * no cross-section ends in a fan. When no such cut frees it, it is built
 * as one mesh all the same.
 */
export function buildLaidOutRingBand(kernel: MeshKernel, layout: RingBandLayout, ri: number, ro: number): Manifold {
  const n = layout.sections.length;
  if (!crossesItself(layout, 0, n)) return solidFromMesh(kernel, stretchMesh(layout, 0, n, ri, ro));
  const cuttable = layout.sections.map((_, i) => i).filter((i) => layout.sections[i].fans.every((f) => f < 0));
  for (let stretches = 2; stretches <= maxStretches && stretches <= cuttable.length; stretches *= 2) {
    const cuts = Array.from({ length: stretches }, (_, k) => cuttable[Math.floor((k * cuttable.length) / stretches)]);
    const spans = cuts.map((cut, k) => {
      const end = cuts[(k + 1) % stretches];
      return { from: cut, count: ((end - cut + n) % n) + 1 };
    });
    if (spans.some((span) => span.count < 2 || crossesItself(layout, span.from, span.count))) continue;
    return withSolids((scope) => {
      const pieces = spans.map((span) => scope.track(solidFromMesh(kernel, stretchMesh(layout, span.from, span.count, ri, ro))));
      for (const piece of pieces) scope.keep(piece);
      return unionAll(kernel, pieces);
    });
  }
  return solidFromMesh(kernel, stretchMesh(layout, 0, n, ri, ro));
}
