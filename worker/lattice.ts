/**
 * The strut solid of a lattice, built on the kernel along a sphere network
 * (sphere-networks.ts): where the struts run (the lattice plan), the plain
 * shell that struts far wider than the cells fill, and otherwise mitred
 * tubes with node caps, united region by region.
 */
import type { Manifold } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import { rippledLattice } from './lattice-ripples';
import { networkCells } from './rib-cells';
import { solidFromMesh, sphereAt, strutBetween, subtractSolid, unionAll, withSolids } from './solids';
import { faceCentres, icosahedron, roundedKey, rotateAbout, tangentBasis, type SphereNetwork } from './sphere-networks';
import { addVectors, crossProduct, dotProduct, normalizeVector, scaleVector, slerpUnit, subtractVectors, type Vec3 } from './vectors';

/** Chord struts and node centres of a lattice, in millimetres. */
export interface LatticePlan {
  /** One chord per strut, in edge order. */
  struts: [Vec3, Vec3][];
  /** Node centres in order of their first point. */
  nodes: Vec3[];
  /** For every network edge, its arc points (node indices), first end to last. */
  arcs: number[][];
}

/** Largest arc one strut spans. */
const strutArc = Math.PI / 14;

/**
 * Where the struts of a lattice run: each edge is cut into chords of at
 * most π/14 of arc (at least two), and arc points that agree to 6
 * decimals in millimetres share one node.
 */
export function latticePlan(network: SphereNetwork, radius: number): LatticePlan {
  const struts: [Vec3, Vec3][] = [];
  const nodes: Vec3[] = [];
  const arcs: number[][] = [];
  const nodeIndex = new Map<string, number>();
  const nodeFor = (p: Vec3): number => {
    const key = roundedKey(p, 6);
    const index = nodeIndex.get(key);
    if (index !== undefined) {
      // A later point with the same rounding replaces the stored point.
      nodes[index] = p;
      return index;
    }
    nodeIndex.set(key, nodes.length);
    nodes.push(p);
    return nodes.length - 1;
  };
  for (const [ia, ib] of network.edges) {
    const u = network.vertices[ia];
    const d = network.vertices[ib];
    const w = Math.acos(Math.min(1, Math.max(-1, dotProduct(u, d))));
    const n = Math.max(2, Math.ceil(w / strutArc));
    const points: Vec3[] = [scaleVector(u, radius)];
    for (let k = 1; k <= n; k++) points.push(scaleVector(slerpUnit(u, d, k / n), radius));
    for (let k = 1; k <= n; k++) struts.push([points[k - 1], points[k]]);
    arcs.push(points.map(nodeFor));
  }
  return { struts, nodes, arcs };
}


/**
 * How the lattice solid is assembled. `fitted` (the default) builds the
 * plain shell the struts fill when they are so much wider than the cells
 * that their union is that shell to within their own tessellation error
 * (`coveredShell`), and the tubes otherwise. `tubes` builds every run of
 * struts as one bent tube mesh and fills each node with the part of its
 * ball that the tubes leave open; `pieces` unites one cylinder per chord
 * and one ball per node in a single batch. All give the same solid to
 * within the tessellation of the parts. `enveloped`, the lattice body's
 * own, is `fitted` that also writes the struts' union directly where they
 * close every cell but ripple past their tessellation error
 * (lattice-ripples.ts); seam tubes keep `fitted`, whose grooves and bands
 * the later steps judge by the pieces they leave.
 */
export type LatticeConstruction = 'enveloped' | 'fitted' | 'tubes' | 'pieces';

/**
 * Struts of the given radius along every edge of the network, drawn at the
 * given radius around the origin, with a ball at every node. A new solid,
 * owned by the caller.
 */
export function buildLatticeStruts(
  kernel: MeshKernel,
  network: SphereNetwork,
  radius: number,
  strutRadius: number,
  segments: number,
  construction: LatticeConstruction = 'fitted',
): Manifold {
  const fitted = construction === 'fitted' || construction === 'enveloped';
  const shell = fitted ? coveredShell(network, radius, strutRadius, segments) : null;
  if (shell) return plainShell(kernel, shell);
  const plan = latticePlan(network, radius);
  // Struts that close every cell, with real ripples: their union written directly. A cell stays
  // open where its inradius exceeds the strut radius, for a triangle once its side passes 2√3 radii.
  if (construction === 'enveloped' && sidesWithinStruts(network, radius, 2 * Math.sqrt(3) * strutRadius)) {
    const rippled = rippledLattice(kernel, network, plan.struts, strutRadius, segments);
    if (rippled) return rippled;
  }
  if (construction === 'pieces') {
    return withSolids((scope) => {
      const solids: Manifold[] = [];
      for (const [a, b] of plan.struts) solids.push(scope.track(strutBetween(kernel, a, b, strutRadius, segments)));
      for (const node of plan.nodes) solids.push(scope.track(sphereAt(kernel, node, strutRadius, segments)));
      for (const solid of solids) scope.keep(solid);
      return unionAll(kernel, solids);
    });
  }
  return buildTubeLattice(kernel, plan, strutRadius, segments);
}

// ---------------------------------------------------------------------------
// Struts that close every cell.
//
// Struts much wider than the cells overlap one another along most of their
// length: their union is a shell between radius − r and radius + r whose
// surfaces only ripple between the chords, by less than the struts' own
// tessellation error r(1 − cos(π/S)). Uniting thousands of such pieces is
// where a dense, wide lattice spends its time (every piece crosses hundreds
// of others), so that shell is built directly instead.
//
// The bound, for every cell of the network and every chord pq along its
// sides: the fan triangle T = (C, p, q), C the cell's centre direction at
// the network radius, covers the cell's directions. A ray from the centre
// meets T at x, within h = |C − pq| of a point s of the chord (the distance
// to a segment is convex, so largest at a corner of T). With φ the largest
// angle between T's normal and its corners' directions, the point at
// distance t from x along the ray is within √(h² + t² + 2|t|h sin φ) of s,
// so within r for |t| ≤ τ = √(h² sin²φ + r² − h²) − h sin φ. Every ray is
// therefore covered from radius − τ to m + τ, m the distance of T's plane
// from the centre, and no strut reaches outside radius ± r or deeper than
// the chords' own dip radius·(1 − cos(α/2)) below radius − r.
// ---------------------------------------------------------------------------

/** The plain shell a lattice's struts fill, as its inner radius (0 for a full ball) and outer radius. */
export interface CoveredShell {
  inner: number;
  outer: number;
  /** Circular segments that keep the spheres within the struts' own tessellation error. */
  segments: number;
}

/**
 * The shell the struts of the network fill to within their own
 * tessellation error, or null when some cell leaves more open than that
 * (or the network's cells are not convex junction cells).
 */
export function coveredShell(network: SphereNetwork, radius: number, strutRadius: number, segments: number): CoveredShell | null {
  const tolerance = strutRadius * (1 - Math.cos(Math.PI / segments));
  // Cheap first test: a cell side must be shorter than the strut is wide.
  if (!sidesWithinStruts(network, radius, strutRadius)) return null;
  const found = networkCells(network);
  if (!found) return null;
  const vertices = network.vertices;
  let reach = strutRadius;
  let outerGap = 0;
  let deepest = 0;
  for (const cell of found.cells) {
    let sum: Vec3 = [0, 0, 0];
    for (const v of cell) sum = addVectors(sum, vertices[v]);
    const centre = scaleVector(normalizeVector(sum), radius);
    for (let i = 0; i < cell.length; i++) {
      const u = vertices[cell[i]];
      const d = vertices[cell[(i + 1) % cell.length]];
      const w = angleBetween(u, d);
      const n = Math.max(2, Math.ceil(w / strutArc));
      deepest = Math.max(deepest, radius * (1 - Math.cos(w / n / 2)));
      let p = scaleVector(u, radius);
      for (let k = 1; k <= n; k++) {
        const q = scaleVector(slerpUnit(u, d, k / n), radius);
        const h = segmentDistance(centre, p, q);
        const normal = normalizeVector(crossProduct(subtractVectors(p, centre), subtractVectors(q, centre)));
        let sinPhi = 0;
        for (const corner of [centre, p, q]) {
          const c = normalizeVector(corner);
          sinPhi = Math.max(sinPhi, Math.hypot(...crossProduct(normal, c)));
        }
        if (!(h < strutRadius)) return null;
        const tau = Math.sqrt(h * h * sinPhi * sinPhi + strutRadius * strutRadius - h * h) - h * sinPhi;
        reach = Math.min(reach, tau);
        outerGap = Math.max(outerGap, radius - Math.abs(dotProduct(normal, centre)));
        p = q;
      }
    }
  }
  const inner = radius - strutRadius;
  const innerGap = Math.max(strutRadius - reach, inner > 0 ? deepest : 0);
  if (outerGap + strutRadius - reach > tolerance || innerGap > tolerance) return null;
  const outer = radius + strutRadius;
  // The kernel's sphere of S segments lies within about R(1 − cos(π/S)) of its radius between its
  // vertices; a quarter of the struts' error keeps the shell's volume that of round struts.
  const sphere = 4 * Math.ceil(Math.PI / Math.acos(1 - tolerance / (4 * outer)) / 4);
  return { inner: Math.max(0, inner), outer, segments: Math.max(4 * segments, sphere) };
}

/** Whether every edge of the network, drawn at the radius, is at most the length given. */
function sidesWithinStruts(network: SphereNetwork, radius: number, length: number): boolean {
  return network.edges.every(([a, b]) => angleBetween(network.vertices[a], network.vertices[b]) * radius <= length);
}

function segmentDistance(x: Vec3, p: Vec3, q: Vec3): number {
  const pq = subtractVectors(q, p);
  const t = Math.min(1, Math.max(0, dotProduct(subtractVectors(x, p), pq) / dotProduct(pq, pq)));
  return vectorDistance(x, addVectors(p, scaleVector(pq, t)));
}

function plainShell(kernel: MeshKernel, shell: CoveredShell): Manifold {
  const ball = kernel.Manifold.sphere(shell.outer, shell.segments);
  if (!(shell.inner > 0)) return ball;
  return subtractSolid(ball, kernel.Manifold.sphere(shell.inner, shell.segments));
}

// ---------------------------------------------------------------------------
// Tube construction.
//
// The lattice is the union of cylinders along the chords and balls at the
// nodes, all of one radius r. Uniting them piece by piece is slow in the
// kernel because every ball is tangent to the cylinders that end at its
// centre, which makes a band of sliver intersections around each strut end.
// The same solid is built here from pieces that never meet tangentially:
//
// - A run of chords (an edge's arc, continued through network vertices where
//   just two runs meet with a small bend) becomes one tube mesh whose rings
//   are mitred at every joint. A mitred tube covers both cylinders and the
//   joint ball, and stands out of them by at most r(sec(β/2) − 1) for a bend
//   β ≤ π/14, well below the tessellation error of the parts themselves.
// - At a node where tube ends meet, the ball is covered by the tubes except
//   where it lies behind every tube end (u·e ≤ 0 for every end direction e):
//   a convex spherical region. That region is built as a cap mesh whose rim
//   reuses the tubes' own rim vertices and whose back is a fan from a point
//   inside all the tubes, so the kernel only sees transversal crossings.
// - Anything that does not meet the conditions of these shapes (very short
//   chords for the bend, ends in the same direction, no clear inside point)
//   falls back to the kernel's own cylinders and balls there.
// ---------------------------------------------------------------------------

interface TubeEnd {
  /** Unit direction from the node into the tube. */
  direction: Vec3;
  /** Tangent frame of the end ring; (f1, f2, direction) is right-handed. */
  f1: Vec3;
  f2: Vec3;
  /** Ring vertex s sits at angle sign·2πs/S in that frame. */
  sign: 1 | -1;
  rim: Vec3[];
  /** Length of the chord at this end. */
  chord: number;
}

/** A solid and a point of it, for grouping neighbours. */
export interface Piece {
  solid: Manifold;
  at: Vec3;
}

const largestJoinBend = strutArc + 1e-12;

/** Runs of chords: each arc, joined through nodes where exactly two arc ends meet at a small bend. */
function tubePaths(plan: LatticePlan): number[][] {
  const { arcs, nodes } = plan;
  type ArcEnd = { arc: number; atStart: boolean };
  const endsAt = new Map<number, ArcEnd[]>();
  const interior = new Set<number>();
  arcs.forEach((arc, index) => {
    for (const end of [
      { node: arc[0], atStart: true },
      { node: arc[arc.length - 1], atStart: false },
    ]) {
      const list = endsAt.get(end.node);
      if (list) list.push({ arc: index, atStart: end.atStart });
      else endsAt.set(end.node, [{ arc: index, atStart: end.atStart }]);
    }
    for (let k = 1; k < arc.length - 1; k++) interior.add(arc[k]);
  });
  const neighbour = (end: ArcEnd) => {
    const arc = arcs[end.arc];
    return nodes[end.atStart ? arc[1] : arc[arc.length - 2]];
  };
  const joins = new Map<number, ArcEnd[]>();
  for (const [node, list] of endsAt) {
    if (list.length !== 2 || interior.has(node) || list[0].arc === list[1].arc) continue;
    const p = nodes[node];
    const incoming = normalizeVector(subtractVectors(p, neighbour(list[0])));
    const outgoing = normalizeVector(subtractVectors(neighbour(list[1]), p));
    const bend = Math.acos(Math.min(1, Math.max(-1, dotProduct(incoming, outgoing))));
    if (bend <= largestJoinBend) joins.set(node, list);
  }
  const used = new Array<boolean>(arcs.length).fill(false);
  const paths: number[][] = [];
  for (let first = 0; first < arcs.length; first++) {
    if (used[first]) continue;
    used[first] = true;
    let path = [...arcs[first]];
    for (;;) {
      const next = joins.get(path[path.length - 1])?.find((end) => !used[end.arc]);
      if (!next) break;
      used[next.arc] = true;
      const arc = next.atStart ? arcs[next.arc] : [...arcs[next.arc]].reverse();
      path.push(...arc.slice(1));
    }
    for (;;) {
      const previous = joins.get(path[0])?.find((end) => !used[end.arc]);
      if (!previous) break;
      used[previous.arc] = true;
      const arc = previous.atStart ? [...arcs[previous.arc]].reverse() : arcs[previous.arc];
      path = [...arc.slice(0, -1), ...path];
    }
    paths.push(path);
  }
  return paths;
}

function angleBetween(a: readonly number[], b: readonly number[]): number {
  return Math.acos(Math.min(1, Math.max(-1, dotProduct(a, b))));
}

/** Turns v about the unit axis from direction `from` to direction `to` (both unit). */
function transport(v: Vec3, from: Vec3, to: Vec3): Vec3 {
  const axis = crossProduct(from, to);
  const sin = Math.hypot(axis[0], axis[1], axis[2]);
  if (sin < 1e-15) return v;
  return rotateAbout(v, scaleVector(axis, 1 / sin), dotProduct(from, to), sin);
}

/**
 * One mitred tube along the points, or null when a chord is too short for
 * the bends at its two ends.
 */
function tubeAlong(
  kernel: MeshKernel,
  points: readonly Vec3[],
  radius: number,
  segments: number,
): { solid: Manifold; ends: [TubeEnd, TubeEnd] } | null {
  const count = points.length - 1;
  const directions: Vec3[] = [];
  const lengths: number[] = [];
  for (let k = 0; k < count; k++) {
    const d = subtractVectors(points[k + 1], points[k]);
    lengths.push(Math.hypot(d[0], d[1], d[2]));
    directions.push(normalizeVector(d));
  }
  const bends = [0];
  for (let k = 1; k < count; k++) bends.push(angleBetween(directions[k - 1], directions[k]));
  bends.push(0);
  for (let k = 0; k < count; k++) {
    if (!(lengths[k] > 0)) return null;
    if (bends[k] > Math.PI / 4 || bends[k + 1] > Math.PI / 4) return null;
    const mitres = radius * (Math.tan(bends[k] / 2) + Math.tan(bends[k + 1] / 2));
    if (lengths[k] < 1.01 * mitres + 1e-9 * radius) return null;
  }
  // Frames carried along the chords by the smallest turn at every joint, so
  // that the two prisms of a joint meet in the same ring.
  const frames: [Vec3, Vec3][] = [];
  let [f1, f2] = tangentBasis(directions[0]);
  for (let k = 0; k < count; k++) {
    if (k > 0) {
      f1 = transport(f1, directions[k - 1], directions[k]);
      f2 = normalizeVector(crossProduct(directions[k], f1));
      f1 = normalizeVector(crossProduct(f2, directions[k]));
    }
    frames.push([f1, f2]);
  }
  const rings: Vec3[][] = [];
  for (let k = 0; k <= count; k++) {
    const chord = Math.min(k, count - 1);
    const along = directions[k === 0 ? 0 : k - 1];
    const [g1, g2] = frames[k === 0 ? 0 : k - 1];
    const plane = k === 0 || k === count ? along : normalizeVector(addVectors(directions[k - 1], directions[chord]));
    const ring: Vec3[] = [];
    for (let s = 0; s < segments; s++) {
      const angle = (2 * Math.PI * s) / segments;
      const offset = addVectors(scaleVector(g1, radius * Math.cos(angle)), scaleVector(g2, radius * Math.sin(angle)));
      const t = -dotProduct(offset, plane) / dotProduct(along, plane);
      ring.push(addVectors(addVectors(points[k], offset), scaleVector(along, t)));
    }
    rings.push(ring);
  }
  const positions: number[] = [];
  for (const ring of rings) for (const p of ring) positions.push(p[0], p[1], p[2]);
  const triangles: number[] = [];
  for (let k = 0; k < count; k++) {
    for (let s = 0; s < segments; s++) {
      const s1 = (s + 1) % segments;
      const a = k * segments + s;
      const b = k * segments + s1;
      const c = (k + 1) * segments + s;
      const d = (k + 1) * segments + s1;
      triangles.push(a, b, d, a, d, c);
    }
  }
  const last = count * segments;
  for (let s = 1; s < segments - 1; s++) {
    triangles.push(0, s + 1, s);
    triangles.push(last, last + s, last + s + 1);
  }
  const solid = solidFromMesh(kernel, { vertProperties: new Float32Array(positions), triVerts: new Uint32Array(triangles) });
  const [lastF1, lastF2] = frames[count - 1];
  return {
    solid,
    ends: [
      { direction: directions[0], f1: frames[0][0], f2: frames[0][1], sign: 1, rim: rings[0], chord: lengths[0] },
      {
        direction: scaleVector(directions[count - 1], -1),
        f1: lastF1,
        f2: scaleVector(lastF2, -1),
        sign: -1,
        rim: rings[count],
        chord: lengths[count - 1],
      },
    ],
  };
}

const fullTurn = 2 * Math.PI;

/** Intersection of arcs of the circle, each given as [from, to] with 0 ≤ from < 2π and to − from ≤ 2π. */
function intersectArcs(current: [number, number][], from: number, length: number): [number, number][] {
  const pieces: [number, number][] =
    from + length > fullTurn
      ? [
          [from, fullTurn],
          [0, from + length - fullTurn],
        ]
      : [[from, from + length]];
  const result: [number, number][] = [];
  for (const [a0, a1] of current) {
    for (const [b0, b1] of pieces) {
      const lo = Math.max(a0, b0);
      const hi = Math.min(a1, b1);
      if (hi > lo + 1e-12) result.push([lo, hi]);
    }
  }
  return result;
}

interface BoundaryPoint {
  /** Unit direction from the node. */
  direction: Vec3;
  position: Vec3;
  corner: boolean;
}

/**
 * The part of the node's ball that lies behind every tube end, as a solid
 * whose rim shares the tubes' rim vertices; 'covered' when the tubes leave
 * nothing of the ball open, null when this node needs the plain ball.
 */
function nodeCap(
  kernel: MeshKernel,
  centre: Vec3,
  ends: readonly TubeEnd[],
  radius: number,
  segments: number,
): Manifold | 'covered' | null {
  for (let i = 0; i < ends.length; i++) {
    for (let j = i + 1; j < ends.length; j++) if (dotProduct(ends[i].direction, ends[j].direction) > 1 - 1e-9) return null;
  }
  const step = fullTurn / segments;
  const inscribed = radius * Math.cos(Math.PI / segments);
  const boundary: BoundaryPoint[] = [];
  for (let j = 0; j < ends.length; j++) {
    const end = ends[j];
    let arcs: [number, number][] = [[0, fullTurn]];
    for (let m = 0; m < ends.length && arcs.length > 0; m++) {
      if (m === j) continue;
      const a1 = dotProduct(end.f1, ends[m].direction);
      const a2 = dotProduct(end.f2, ends[m].direction);
      if (Math.hypot(a1, a2) < 1e-12) continue;
      // u(ψ)·e_m = |a| cos(ψ − α) ≤ 0 on the half turn starting at α + π/2.
      const from = (((Math.atan2(a2, a1) + Math.PI / 2) % fullTurn) + fullTurn) % fullTurn;
      arcs = intersectArcs(arcs, from, Math.PI);
    }
    if (arcs.length === 0) continue;
    arcs.sort((x, y) => x[0] - y[0]);
    if (arcs.length === 2 && arcs[0][0] === 0 && arcs[1][1] === fullTurn) arcs = [[arcs[1][0], arcs[0][1] + fullTurn]];
    if (arcs.length !== 1) return null;
    const [from, to] = arcs[0];
    const whole = from === 0 && to === fullTurn;
    if (!whole) {
      const w = addVectors(scaleVector(end.f1, Math.cos(from)), scaleVector(end.f2, Math.sin(from)));
      boundary.push({ direction: w, position: addVectors(centre, scaleVector(w, 0.999 * inscribed)), corner: true });
    }
    const inside: { angle: number; s: number }[] = [];
    for (let s = 0; s < segments; s++) {
      let angle = (((end.sign * s * step) % fullTurn) + fullTurn) % fullTurn;
      if (angle < from) angle += fullTurn;
      if (whole || (angle > from + 1e-9 && angle < to - 1e-9)) inside.push({ angle, s });
    }
    inside.sort((x, y) => x.angle - y.angle);
    for (const { s } of inside) {
      const position = end.rim[s];
      boundary.push({ direction: normalizeVector(subtractVectors(position, centre)), position, corner: false });
    }
  }
  // Corners met from both of their arcs appear twice.
  const points: BoundaryPoint[] = [];
  for (const point of boundary) {
    if (points.some((p) => vectorDistance(p.position, point.position) < 1e-6 * radius)) continue;
    points.push(point);
  }
  if (points.length < 3) return 'covered';
  let middle: Vec3 = [0, 0, 0];
  for (const p of points) middle = addVectors(middle, p.direction);
  if (Math.hypot(...middle) < 1e-6) {
    middle = [0, 0, 0];
    for (const end of ends) middle = subtractVectors(middle, end.direction);
  }
  const c = normalizeVector(middle);
  for (const end of ends) if (dotProduct(c, end.direction) > -0.01) return null;
  // Corners sit a little inside both tubes that meet there, so that no face
  // of the cap lies in the plane of a tube's end.
  for (const p of points) if (p.corner) p.position = subtractVectors(p.position, scaleVector(c, 0.005 * radius));
  const [bu, bv] = tangentBasis(c);
  const ordered = points
    .map((p) => ({ p, angle: Math.atan2(dotProduct(p.direction, bv), dotProduct(p.direction, bu)) }))
    .sort((x, y) => x.angle - y.angle)
    .map((x) => x.p);
  const m = ordered.length;
  let widest = 0;
  for (const p of ordered) widest = Math.max(widest, angleBetween(c, p.direction));
  const rings = Math.max(1, Math.ceil(widest / step));
  const shortest = Math.min(...ends.map((end) => end.chord));
  const back = subtractVectors(centre, scaleVector(c, Math.min(0.8 * inscribed, 0.5 * shortest)));
  const positions: number[] = [...back];
  const at = (ring: number, k: number) => 1 + (ring - 1) * m + k;
  for (let ring = 1; ring <= rings; ring++) {
    for (const p of ordered) {
      const q = ring === rings ? p.position : addVectors(centre, scaleVector(slerpUnit(c, p.direction, ring / rings), radius));
      positions.push(q[0], q[1], q[2]);
    }
  }
  const top = positions.length / 3;
  const apex = addVectors(centre, scaleVector(c, radius));
  positions.push(apex[0], apex[1], apex[2]);
  const triangles: number[] = [];
  for (let k = 0; k < m; k++) {
    const k1 = (k + 1) % m;
    triangles.push(top, at(1, k), at(1, k1));
    for (let ring = 1; ring < rings; ring++) {
      triangles.push(at(ring, k), at(ring + 1, k), at(ring + 1, k1), at(ring, k), at(ring + 1, k1), at(ring, k1));
    }
    triangles.push(0, at(rings, k1), at(rings, k));
  }
  return solidFromMesh(kernel, { vertProperties: new Float32Array(positions), triVerts: new Uint32Array(triangles) }, (solid) => solid.volume() > 0);
}

function vectorDistance(a: readonly number[], b: readonly number[]): number {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/** Face centres of the icosahedron, for grouping pieces by where they lie. */
const regionCentres = faceCentres(icosahedron());

function regionOf(p: readonly number[]): number {
  let best = 0;
  let bestDot = -Infinity;
  regionCentres.forEach((centre, index) => {
    const d = dotProduct(centre, p);
    if (d > bestDot) {
      bestDot = d;
      best = index;
    }
  });
  return best;
}

function buildTubeLattice(kernel: MeshKernel, plan: LatticePlan, radius: number, segments: number): Manifold {
  return withSolids((scope) => {
    const pieces: Piece[] = [];
    const endsAt = new Map<number, TubeEnd[]>();
    const balled = new Set<number>();
    for (const path of tubePaths(plan)) {
      const points = path.map((node) => plan.nodes[node]);
      let tube: ReturnType<typeof tubeAlong> = null;
      try {
        tube = tubeAlong(kernel, points, radius, segments);
      } catch {
        tube = null;
      }
      if (tube) {
        pieces.push({ solid: scope.track(tube.solid), at: points[Math.floor(points.length / 2)] });
        for (const [node, end] of [
          [path[0], tube.ends[0]],
          [path[path.length - 1], tube.ends[1]],
        ] as const) {
          const list = endsAt.get(node);
          if (list) list.push(end);
          else endsAt.set(node, [end]);
        }
        continue;
      }
      // The kernel's own cylinders and balls for this run.
      for (let k = 1; k < points.length; k++) {
        pieces.push({ solid: scope.track(strutBetween(kernel, points[k - 1], points[k], radius, segments)), at: points[k] });
      }
      for (const node of path) balled.add(node);
    }
    for (const node of balled) pieces.push({ solid: scope.track(sphereAt(kernel, plan.nodes[node], radius, segments)), at: plan.nodes[node] });
    for (const [node, ends] of endsAt) {
      if (balled.has(node)) continue;
      const centre = plan.nodes[node];
      const cap = nodeCap(kernel, centre, ends, radius, segments);
      if (cap === 'covered') continue;
      pieces.push({ solid: scope.track(cap ?? sphereAt(kernel, centre, radius, segments)), at: centre });
    }
    for (const piece of pieces) scope.keep(piece.solid);
    return uniteByRegion(kernel, pieces);
  });
}

/**
 * One solid of many overlapping pieces on a sphere around the origin:
 * neighbours are united first, one batch per region (the cones of the
 * icosahedron's faces), then the regions. The same union as one batch of
 * everything, in an order that keeps each boolean small. Takes the pieces
 * over.
 */
export function uniteByRegion(kernel: MeshKernel, pieces: readonly Piece[]): Manifold {
  return withSolids((scope) => {
    for (const piece of pieces) scope.track(piece.solid);
    const groups: Manifold[][] = regionCentres.map(() => []);
    for (const piece of pieces) groups[regionOf(piece.at)].push(piece.solid);
    const regions: Manifold[] = [];
    for (const group of groups) {
      if (group.length === 0) continue;
      for (const solid of group) scope.keep(solid);
      regions.push(scope.track(unionAll(kernel, group)));
    }
    for (const region of regions) scope.keep(region);
    return unionAll(kernel, regions);
  });
}
