/**
 * A hollow shell pierced by radial holes, written directly as one mesh
 * that follows the kernel's spheres facet by facet.
 *
 * Subtracting hundreds of hole cutters from the shell costs the kernel
 * about 2 ms a hole. Where no two cutters can touch, the pierced shell is
 * known ahead, and this writes the solid the subtraction gives:
 *
 * - each sphere keeps its facets; a facet that a cutter reaches keeps the
 *   part outside the cutter, bounded by its own edges and by the rim;
 * - a rim runs where the cutter's sides cross the faceted sphere: a point
 *   where each side edge leaves it, and one where each facet edge crosses
 *   a side;
 * - each cutter side between the two spheres is the hole's wall, its top
 *   on the outer rim and its foot on the inner one.
 *
 * Every facet piece is a flat polygon, cut into triangles by ear clipping.
 * Any case the construction cannot close (a rim point on a facet corner,
 * two rim points that coincide) returns null and the caller subtracts.
 */
import type { Manifold, Mat4 } from 'manifold-3d';
import { sphereFacets, type FacetPlane } from './facets';
import type { MeshKernel } from './kernel';
import { placeAlong, solidFromMesh } from './solids';
import type { Tessellation } from './sphere-networks';
import { crossProduct, dotProduct, normalizeVector, scaleVector, subtractVectors, type Vec3 } from './vectors';

/** Radial holes through a shell, as the cutters place them. */
export interface RadialHoles {
  /** Unit axis of every hole. */
  directions: readonly Vec3[];
  /** Distances from the centre of the cutter's inner and outer end. */
  from: number;
  to: number;
  /** Cutter radius at the inner and at the outer end. */
  innerRadius: number;
  outerRadius: number;
  segments: number;
}

/** How the sentence for holes that leave no whole shell starts; the controls that fix it follow. */
export const holesTooLargePrefix = 'The holes are too large or too many for the shell to hold together: ';

/** The sentence for holes that leave no whole shell, naming the controls by their labels. */
export function holesTooLargeMessage(holeLabel: string, countLabel: string): string {
  return `${holesTooLargePrefix}lower ${holeLabel} or ${countLabel}.`;
}

/**
 * The angle from a hole's axis out to its rim on the sphere of the radius:
 * where the cutter's sides, taken at their flats, meet the sphere, or the
 * cutter's inner end where that comes first.
 */
function rimAngle(holes: RadialHoles, radius: number): number {
  const flats = Math.cos(Math.PI / Math.max(3, holes.segments));
  const taper = (holes.outerRadius - holes.innerRadius) / (holes.to - holes.from);
  const across = (theta: number) => flats * (holes.innerRadius + taper * (radius * Math.cos(theta) - holes.from));
  const end = holes.from >= radius ? 0 : Math.acos(Math.max(-1, holes.from / radius));
  if (radius * Math.sin(end) <= across(end)) return end;
  let lo = 0;
  let hi = end;
  for (let k = 0; k < 60; k++) {
    const mid = (lo + hi) / 2;
    if (radius * Math.sin(mid) <= across(mid)) lo = mid;
    else hi = mid;
  }
  return lo;
}

/**
 * The share of the triangles that keep something of the outside that may
 * be cut off from the rest before the shell counts as falling apart: well
 * above the share of loose material finishing drops without a word, so
 * that only shells that would be refused as pieces are refused here.
 */
const islandShare = 0.01;

/**
 * Whether the holes, centred on the vertices of the layout (a triangulated
 * unit sphere), leave the shell's outside joined: one stretch of it, from
 * triangle middle to triangle middle, that no hole covers, holding all
 * but a small share of what the holes leave. The outside is where a hole
 * through the wall is narrowest, and every point of the wall lies below a
 * point of the outside, so a shell whose outside is covered, or cut into
 * islands, falls apart however the holes meet below it. A triangle keeps
 * something round its middle while its circumradius exceeds a hole's rim
 * angle; two such triangles are joined across their edge while the holes
 * at its ends stay apart.
 */
export function holesKeepShellJoined(layout: Tessellation, holes: RadialHoles, outerR: number): boolean {
  const rim = rimAngle(holes, outerR);
  const { vertices, faces } = layout;
  const open = faces.map((face) => {
    const [a, b, c] = face.map((i) => vertices[i]);
    const middle = normalizeVector(crossProduct(subtractVectors(b, a), subtractVectors(c, a)));
    return Math.acos(Math.min(1, Math.abs(dotProduct(middle, a)))) > rim;
  });
  const parent = faces.map((_, f) => f);
  const root = (f: number): number => {
    while (parent[f] !== f) f = parent[f] = parent[parent[f]];
    return f;
  };
  const faceOfEdge = new Map<string, number>();
  for (let f = 0; f < faces.length; f++) {
    for (let j = 0; j < 3; j++) {
      const a = faces[f][j];
      const b = faces[f][(j + 1) % 3];
      const key = a < b ? `${a},${b}` : `${b},${a}`;
      const other = faceOfEdge.get(key);
      if (other === undefined) {
        faceOfEdge.set(key, f);
        continue;
      }
      if (open[f] && open[other] && Math.acos(Math.min(1, dotProduct(vertices[a], vertices[b]))) > 2 * rim) parent[root(f)] = root(other);
    }
  }
  const sizes = new Map<number, number>();
  let total = 0;
  for (let f = 0; f < faces.length; f++) {
    if (!open[f]) continue;
    total++;
    sizes.set(root(f), (sizes.get(root(f)) ?? 0) + 1);
  }
  const largest = Math.max(0, ...sizes.values());
  return largest > 1 && total - largest <= islandShare * total;
}

/** Places closer than this (in side widths) are one point. */
const placeTolerance = 1e-6;

/** A hole's rim on one sphere: point numbers in order around the axis and their places. */
interface Rim {
  ids: number[];
  /** Side edge k at k; a point on side j between j and j + 1. */
  places: number[];
}

/** Where a facet edge crosses a cutter side, seen along the edge from its lower corner number. */
interface Crossing {
  /** Along the edge from its lower corner, 0 to 1. */
  at: number;
  id: number;
  /** Whether the edge runs into the hole there. */
  entering: boolean;
  hole: number;
  /** Position in the hole's rim. */
  index: number;
}

/** A point of a rim while it is gathered: a side edge's point (on a facet, or on a facet edge) or a facet edge's crossing. */
interface RimPoint {
  place: number;
  id: number;
  /** The facet edge it lies on, or −1. */
  edge: number;
  /** The facet it lies on inside, or −1. */
  facet: number;
  /** Along the edge from its lower corner, and whether the edge runs into the hole there. */
  at: number;
  entering: boolean;
}

/** One pierced sphere: points (three numbers each), triangles facing away from the centre, rims. */
interface PiercedSurface {
  points: number[];
  triangles: number[];
  rims: Rim[];
}

class Unbuildable extends Error {}

function fail(): never {
  throw new Unbuildable();
}

/** A cutter's side planes in its own frame, n·p ≤ offset inside; side j runs from side edge j to j + 1. */
interface SidePlanes {
  normals: Float64Array;
  offsets: Float64Array;
}

/** The side planes shared by every cutter of the holes. */
function sidePlanes(holes: RadialHoles): SidePlanes {
  const n = holes.segments;
  const half = (holes.to - holes.from) / 2;
  const normals = new Float64Array(3 * n);
  const offsets = new Float64Array(n);
  for (let j = 0; j < n; j++) {
    const a0 = (2 * Math.PI * j) / n, a1 = (2 * Math.PI * (j + 1)) / n;
    const A: Vec3 = [holes.innerRadius * Math.cos(a0), holes.innerRadius * Math.sin(a0), -half];
    const B: Vec3 = [holes.innerRadius * Math.cos(a1), holes.innerRadius * Math.sin(a1), -half];
    const C: Vec3 = [holes.outerRadius * Math.cos(a0), holes.outerRadius * Math.sin(a0), half];
    let normal = normalizeVector(crossProduct(subtractVectors(B, A), subtractVectors(C, A)));
    if (normal[0] * (A[0] + B[0]) + normal[1] * (A[1] + B[1]) < 0) normal = scaleVector(normal, -1);
    normals.set(normal, 3 * j);
    offsets[j] = dotProduct(normal, A);
  }
  return { normals, offsets };
}

/** A world point in the hole's frame (the placement's inverse). */
function toFrame(m: Mat4, x: number, y: number, z: number, out: Float64Array): void {
  const px = x - m[12], py = y - m[13], pz = z - m[14];
  out[0] = m[0] * px + m[1] * py + m[2] * pz;
  out[1] = m[4] * px + m[5] * py + m[6] * pz;
  out[2] = m[8] * px + m[9] * py + m[10] * pz;
}

/** A faceted sphere while it is pierced: its corners and the rim points added to them, and which cutters may reach where. */
interface SphereCut {
  /** Corners, then rim points, three numbers each. */
  points: number[];
  cornerCount: number;
  /** Corner numbers, three per facet. */
  facets: Uint32Array;
  planes: readonly FacetPlane[];
  /** Per hole, the facets its cutter may reach; per facet, the holes that may reach it. */
  facetsOfHole: number[][];
  holesOfFacet: number[][];
  /** Per corner, 1 when no cutter holds it. */
  kept: Uint8Array;
}

/** The rims of all holes on one sphere and how they sit on its facets. */
interface RimSet {
  rims: Rim[];
  /** Per facet edge (by its key), where rims cross it. */
  crossings: Map<number, Crossing[]>;
  /** Of each rim point: the facet edge it lies on, or else the facet. */
  edgeOf: number[];
  facetOf: number[];
  /** Per hole, the facet that holds its whole rim, or −1. */
  enclosedIn: number[];
}

/** The angle from a cutter's axis within which the corners of the facets it may reach lie: its widest opening and two facet widths. */
function cornerReach(holes: RadialHoles, around: number): number {
  return Math.atan2(Math.max(holes.innerRadius, holes.outerRadius), holes.from) + (4 * Math.PI) / around;
}

/** The holes, each cutter's placement, and the side planes they share. */
interface Piercing {
  holes: RadialHoles;
  frames: readonly Mat4[];
  sides: SidePlanes;
}

/** The key of the facet edge between two corners. */
function edgeKey(cut: SphereCut, a: number, b: number): number {
  return Math.min(a, b) * cut.cornerCount + Math.max(a, b);
}

/**
 * The kernel's sphere of the radius, with the facets each cutter may
 * reach (those with a corner within its widest opening plus two facet
 * widths of its axis) and the corners inside a cutter.
 */
function sphereCut(kernel: MeshKernel, { holes, frames, sides }: Piercing, radius: number, sphereSegmentCount: number): SphereCut {
  const sphere = sphereFacets(kernel, radius, sphereSegmentCount);
  const cornerCount = sphere.corners.length / 3;
  const facets = sphere.triangles;
  const facetCount = facets.length / 3;
  const points = Array.from(sphere.corners);
  const holeCount = holes.directions.length;

  const reach = Math.cos(cornerReach(holes, sphere.around)) * radius;
  const holesOfCorner: number[][] = [];
  for (let v = 0; v < cornerCount; v++) {
    const near: number[] = [];
    for (let h = 0; h < holeCount; h++) {
      const d = holes.directions[h];
      if (d[0] * points[3 * v] + d[1] * points[3 * v + 1] + d[2] * points[3 * v + 2] >= reach) near.push(h);
    }
    holesOfCorner.push(near);
  }
  const facetsOfHole: number[][] = holes.directions.map(() => []);
  const holesOfFacet: number[][] = [];
  for (let f = 0; f < facetCount; f++) {
    const near = new Set<number>();
    for (let j = 0; j < 3; j++) for (const h of holesOfCorner[facets[3 * f + j]]) near.add(h);
    holesOfFacet.push([...near]);
    for (const h of near) facetsOfHole[h].push(f);
  }

  const { normals, offsets } = sides;
  const n = holes.segments;
  const local = new Float64Array(3);
  const insideHole = (h: number, v: number): boolean => {
    toFrame(frames[h], points[3 * v], points[3 * v + 1], points[3 * v + 2], local);
    for (let j = 0; j < n; j++) {
      if (normals[3 * j] * local[0] + normals[3 * j + 1] * local[1] + normals[3 * j + 2] * local[2] >= offsets[j]) return false;
    }
    return true;
  };
  const kept = new Uint8Array(cornerCount).fill(1);
  for (let v = 0; v < cornerCount; v++) for (const h of holesOfCorner[v]) if (insideHole(h, v)) kept[v] = 0;
  return { points, cornerCount, facets, planes: sphere.planes, facetsOfHole, holesOfFacet, kept };
}

/** Where the cutters' side edges cross the true sphere of the radius, in a cutter's frame: a start for the exit search. */
function sideEdgeCrossing(holes: RadialHoles, radius: number): { rho: number; z: number } {
  const dr = holes.outerRadius - holes.innerRadius;
  const dz = holes.to - holes.from;
  const a = dz * dz + dr * dr;
  const b = 2 * (holes.from * dz + holes.innerRadius * dr);
  const c = holes.from ** 2 + holes.innerRadius ** 2 - radius * radius;
  const t = (-b + Math.sqrt(b * b - 4 * a * c)) / (2 * a);
  if (!(t > 0 && t < 1)) fail();
  return { rho: holes.innerRadius + dr * t, z: holes.from + dz * t - (holes.from + holes.to) / 2 };
}

/**
 * Every hole's rim on the faceted sphere: a point where each side edge
 * leaves the sphere, and one where each facet edge crosses a side; the
 * rim points are added to the sphere's points.
 */
function traceRims(piercing: Piercing, cut: SphereCut, radius: number): RimSet {
  const { holes, frames } = piercing;
  const n = holes.segments;
  const { points, planes } = cut;
  const set: RimSet = { rims: [], crossings: new Map(), edgeOf: [], facetOf: [], enclosedIn: [] };
  const dr = holes.outerRadius - holes.innerRadius;
  const dz = holes.to - holes.from;
  const start = sideEdgeCrossing(holes, radius);
  for (let h = 0; h < holes.directions.length; h++) {
    const m = frames[h];
    const near = cut.facetsOfHole[h];
    const found: RimPoint[] = [];
    // Side edge k leaves the faceted sphere at the nearest exit over the facets' planes.
    for (let k = 0; k < n; k++) {
      const angle = (2 * Math.PI * k) / n;
      const cx = start.rho * Math.cos(angle), cy = start.rho * Math.sin(angle), cz = start.z;
      const px = m[0] * cx + m[4] * cy + m[8] * cz + m[12];
      const py = m[1] * cx + m[5] * cy + m[9] * cz + m[13];
      const pz = m[2] * cx + m[6] * cy + m[10] * cz + m[14];
      const lx = dr * Math.cos(angle), ly = dr * Math.sin(angle);
      const ux = m[0] * lx + m[4] * ly + m[8] * dz, uy = m[1] * lx + m[5] * ly + m[9] * dz, uz = m[2] * lx + m[6] * ly + m[10] * dz;
      let best = Infinity;
      let bestFacet = -1;
      for (const f of near) {
        const [nx, ny, nz] = planes[f].normal;
        const facing = nx * ux + ny * uy + nz * uz;
        if (!(facing > 0)) continue;
        const t = (planes[f].offset - (nx * px + ny * py + nz * pz)) / facing;
        if (t < best) [best, bestFacet] = [t, f];
      }
      if (bestFacet < 0) fail();
      found.push({ place: k, id: points.length / 3, edge: -1, facet: bestFacet, at: 0, entering: false });
      points.push(px + best * ux, py + best * uy, pz + best * uz);
    }
    edgeCrossings(piercing, m, cut, near, found);
    addRim(set, found, h);
  }
  return set;
}

/**
 * Where the edges of the facets the hole's cutter may reach cross its
 * sides, added to the rim points found (a crossing at a side edge's own
 * point moves that point onto the edge).
 */
function edgeCrossings({ holes, sides }: Piercing, m: Mat4, cut: SphereCut, near: readonly number[], found: RimPoint[]): void {
  const n = holes.segments;
  const { points, facets, kept, cornerCount } = cut;
  const { normals, offsets } = sides;
  const widest = 1.01 * Math.max(holes.innerRadius, holes.outerRadius);
  const local = new Float64Array(3);
  const la = new Float64Array(3), lb = new Float64Array(3);
  const edges = new Set<number>();
  for (const f of near) {
    for (let j = 0; j < 3; j++) edges.add(edgeKey(cut, facets[3 * f + j], facets[3 * f + ((j + 1) % 3)]));
  }
  for (const edge of edges) {
    const a = Math.floor(edge / cornerCount), b = edge % cornerCount;
    toFrame(m, points[3 * a], points[3 * a + 1], points[3 * a + 2], la);
    toFrame(m, points[3 * b], points[3 * b + 1], points[3 * b + 2], lb);
    // An edge that stays farther from the axis than the cutter's widest side misses it.
    if (segmentClearOf(la, lb, widest)) continue;
    let enter = 0, leave = 1, enterSide = -1, leaveSide = -1;
    for (let j = 0; j < n && enter < leave; j++) {
      const nx = normals[3 * j], ny = normals[3 * j + 1], nz = normals[3 * j + 2];
      const room = offsets[j] - (nx * la[0] + ny * la[1] + nz * la[2]);
      const rate = nx * (lb[0] - la[0]) + ny * (lb[1] - la[1]) + nz * (lb[2] - la[2]);
      if (rate === 0) {
        if (room <= 0) leave = -1;
      } else if (rate > 0) {
        const s = room / rate;
        if (s < leave) [leave, leaveSide] = [s, j];
      } else {
        const s = room / rate;
        if (s > enter) [enter, enterSide] = [s, j];
      }
    }
    if (!(enter < leave)) continue;
    // A corner on a side plane is left to the subtraction.
    if ((enterSide >= 0 && enter < 1e-9) || (leaveSide >= 0 && leave > 1 - 1e-9)) fail();
    if ((enterSide < 0 && kept[a]) || (leaveSide < 0 && kept[b])) fail();
    for (const [s, side, entering] of [[enter, enterSide, true], [leave, leaveSide, false]] as const) {
      if (side < 0) continue;
      const x = points[3 * a] + s * (points[3 * b] - points[3 * a]);
      const y = points[3 * a + 1] + s * (points[3 * b + 1] - points[3 * a + 1]);
      const z = points[3 * a + 2] + s * (points[3 * b + 2] - points[3 * a + 2]);
      toFrame(m, x, y, z, local);
      let turn = Math.atan2(local[1], local[0]) / ((2 * Math.PI) / n) - side;
      turn -= Math.round(turn / n) * n;
      const fraction = Math.min(1, Math.max(0, turn));
      if (fraction < placeTolerance || fraction > 1 - placeTolerance) {
        // The edge crosses at a side edge's own point, which then lies on the edge.
        const k = (side + Math.round(fraction)) % n;
        const generator = found[k];
        if (generator.edge >= 0) fail();
        generator.edge = edge;
        generator.at = s;
        generator.entering = entering;
        generator.facet = -1;
        continue;
      }
      found.push({ place: side + fraction, id: points.length / 3, edge, facet: -1, at: s, entering });
      points.push(x, y, z);
    }
  }
}

/** The hole's rim from its points, in order of their places. */
function addRim(set: RimSet, found: RimPoint[], hole: number): void {
  found.sort((p, q) => p.place - q.place);
  for (let i = 1; i < found.length; i++) if (found[i].place - found[i - 1].place < placeTolerance) fail();
  const rim: Rim = { ids: [], places: [] };
  found.forEach((point, index) => {
    rim.ids.push(point.id);
    rim.places.push(point.place);
    if (point.edge >= 0) {
      const list = set.crossings.get(point.edge) ?? [];
      list.push({ at: point.at, id: point.id, entering: point.entering, hole, index });
      set.crossings.set(point.edge, list);
      set.edgeOf[point.id] = point.edge;
    } else {
      set.facetOf[point.id] = point.facet;
    }
  });
  set.rims.push(rim);
  const first = found[0].facet;
  set.enclosedIn.push(found.every((point) => point.facet === first) ? first : -1);
}

/** The part of every facet outside the cutters, as triangles. */
function keptFacets(cut: SphereCut, rimSet: RimSet): number[] {
  const triangles: number[] = [];
  for (let f = 0; f < cut.facets.length / 3; f++) keptFacet(cut, rimSet, f, triangles);
  return triangles;
}

/** The part of the facet outside the cutters, as triangles added to the list. */
function keptFacet(cut: SphereCut, rimSet: RimSet, f: number, triangles: number[]): void {
  const { facets, kept } = cut;
  const { crossings, enclosedIn, rims } = rimSet;
  const corner = [facets[3 * f], facets[3 * f + 1], facets[3 * f + 2]];
  const edgeKeys = [0, 1, 2].map((j) => edgeKey(cut, corner[j], corner[(j + 1) % 3]));
  const cutEdge = edgeKeys.some((key) => crossings.has(key));
  const enclosed = cut.holesOfFacet[f].filter((h) => enclosedIn[h] === f);
  if (!cutEdge && enclosed.length === 0) {
    const inside = corner.filter((v) => !kept[v]).length;
    if (inside === 0) triangles.push(...corner);
    else if (inside !== 3) fail();
    return;
  }
  const loops = facetLoops(cut, rimSet, f, corner, edgeKeys);
  if (loops.length === 0 && !corner.every((v) => kept[v])) {
    if (enclosed.length > 0) fail();
    return;
  }
  if (loops.length === 0) loops.push(corner);
  triangulateFacet(cut.points, corner, loops, enclosed.map((h) => [...rims[h].ids].reverse()), triangles);
}

/**
 * The loops that bound a cut facet's kept part: stretches of the facet's
 * edges outside the cutters, joined by rim arcs.
 */
function facetLoops(cut: SphereCut, rimSet: RimSet, f: number, corner: number[], edgeKeys: number[]): number[][] {
  const { kept } = cut;
  const { crossings, rims, edgeOf, facetOf } = rimSet;
  const next = new Map<number, number[]>();
  for (let j = 0; j < 3; j++) {
    const a = corner[j], b = corner[(j + 1) % 3];
    const forward = a < b;
    const list = (crossings.get(edgeKeys[j]) ?? [])
      .map((c) => ({ ...c, at: forward ? c.at : 1 - c.at, entering: forward ? c.entering : !c.entering }))
      .sort((p, q) => p.at - q.at);
    let current: number | null = kept[a] ? a : null;
    for (const c of list) {
      if (c.entering) {
        if (current === null || next.has(current)) fail();
        next.set(current, [current, c.id]);
        current = null;
        // The rim from here, the hole on the right, to where it leaves the facet.
        const rim = rims[c.hole];
        const arc = [c.id];
        let i = c.index;
        for (;;) {
          i = (i - 1 + rim.ids.length) % rim.ids.length;
          const id = rim.ids[i];
          arc.push(id);
          const edge = edgeOf[id];
          if (edge !== undefined) {
            if (!edgeKeys.includes(edge)) fail();
            break;
          }
          if (facetOf[id] !== f || arc.length > rim.ids.length) fail();
        }
        if (next.has(c.id)) fail();
        next.set(c.id, arc);
      } else {
        if (current !== null) fail();
        current = c.id;
      }
    }
    if (current !== null) {
      if (!kept[b] || next.has(current)) fail();
      next.set(current, [current, b]);
    } else if (kept[b]) {
      fail();
    }
  }
  // Pieces joined into loops.
  const loops: number[][] = [];
  const used = new Set<number>();
  for (const start of next.keys()) {
    if (used.has(start)) continue;
    const loop: number[] = [];
    let at = start;
    while (!used.has(at)) {
      used.add(at);
      const piece = next.get(at);
      if (!piece) fail();
      for (let i = 0; i < piece.length - 1; i++) loop.push(piece[i]);
      at = piece[piece.length - 1];
    }
    if (at !== start) fail();
    loops.push(loop);
  }
  return loops;
}

/** The faceted sphere of the radius pierced by the holes. */
function piercedSphere(kernel: MeshKernel, piercing: Piercing, radius: number, sphereSegmentCount: number): PiercedSurface {
  const cut = sphereCut(kernel, piercing, radius, sphereSegmentCount);
  const rimSet = traceRims(piercing, cut, radius);
  return { points: cut.points, triangles: keptFacets(cut, rimSet), rims: rimSet.rims };
}

/**
 * Cuts the facet's loops (counter-clockwise seen from outside) with the
 * holes wholly inside it (clockwise) into triangles.
 */
function triangulateFacet(points: number[], corner: number[], loops: number[][], inner: number[][], out: number[]): void {
  const [a, b, c] = corner.map((v): Vec3 => [points[3 * v], points[3 * v + 1], points[3 * v + 2]]);
  const u = normalizeVector(subtractVectors(b, a));
  const w = normalizeVector(crossProduct(subtractVectors(b, a), subtractVectors(c, a)));
  const v = crossProduct(w, u);
  const flat = (id: number): [number, number] => {
    const x = points[3 * id] - a[0], y = points[3 * id + 1] - a[1], z = points[3 * id + 2] - a[2];
    return [x * u[0] + y * u[1] + z * u[2], x * v[0] + y * v[1] + z * v[2]];
  };
  // Each enclosed hole joins the loop around it through a cut to its
  // nearest visible point.
  loops = [...loops];
  for (const hole of inner) {
    const p = flat(hole[0]);
    const around = loops.findIndex((loop) => encloses(loop.map(flat), p));
    if (around < 0) fail();
    loops[around] = bridge(loops[around], hole, flat);
  }
  for (const loop of loops) earClip(loop, flat, out);
}

/** Whether the segment between the points, seen along Z, stays farther than the distance from the Z axis. */
function segmentClearOf(a: Float64Array, b: Float64Array, distance: number): boolean {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const length = dx * dx + dy * dy;
  const t = length > 0 ? Math.min(1, Math.max(0, -(a[0] * dx + a[1] * dy) / length)) : 0;
  const x = a[0] + t * dx, y = a[1] + t * dy;
  return x * x + y * y > distance * distance;
}

/** Whether the point lies inside the polygon (crossings of a ray along +x). */
function encloses(polygon: [number, number][], [x, y]: [number, number]): boolean {
  let inside = false;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
    const [xi, yi] = polygon[i];
    const [xj, yj] = polygon[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

function cross2(o: [number, number], p: [number, number], q: [number, number]): number {
  return (p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0]);
}

/** Whether segments pq and rs cross at a point inside both. */
function segmentsCross(p: [number, number], q: [number, number], r: [number, number], s: [number, number]): boolean {
  const d1 = cross2(p, q, r), d2 = cross2(p, q, s), d3 = cross2(r, s, p), d4 = cross2(r, s, q);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

function bridge(outer: number[], hole: number[], flat: (id: number) => [number, number]): number[] {
  const edges = (loop: number[]) => loop.map((id, i) => [id, loop[(i + 1) % loop.length]] as const);
  const all = [...edges(outer), ...edges(hole)];
  let best: [number, number] | null = null;
  let bestDistance = Infinity;
  for (let i = 0; i < hole.length; i++) {
    const p = flat(hole[i]);
    for (let j = 0; j < outer.length; j++) {
      const q = flat(outer[j]);
      const distance = Math.hypot(p[0] - q[0], p[1] - q[1]);
      if (distance >= bestDistance) continue;
      const blocked = all.some(([r, s]) => r !== hole[i] && s !== hole[i] && r !== outer[j] && s !== outer[j] && segmentsCross(p, q, flat(r), flat(s)));
      if (!blocked) [best, bestDistance] = [[i, j], distance];
    }
  }
  if (!best) fail();
  const [i, j] = best;
  const around = [...hole.slice(i), ...hole.slice(0, i + 1)];
  return [...outer.slice(0, j + 1), ...around, ...outer.slice(j)];
}

/** Ear clipping of one simple loop (counter-clockwise, ids may repeat across a bridge). */
function earClip(loop: number[], flat: (id: number) => [number, number], out: number[]): void {
  const ids = [...loop];
  const xy = ids.map(flat);
  let scale = 0;
  for (const [x, y] of xy) scale = Math.max(scale, Math.abs(x), Math.abs(y));
  const tiny = 1e-12 * scale * scale;
  let guard = 0;
  let i = 0;
  while (ids.length > 3) {
    if (guard++ > 4 * ids.length * ids.length + 16) fail();
    const count = ids.length;
    const ip = (i + count - 1) % count, inx = (i + 1) % count;
    const p = xy[ip], c = xy[i], q = xy[inx];
    let ear = cross2(p, c, q) > tiny;
    if (ear) {
      for (let k = 0; k < count && ear; k++) {
        if (k === ip || k === i || k === inx) continue;
        const id = ids[k];
        if (id === ids[ip] || id === ids[i] || id === ids[inx]) continue;
        const r = xy[k];
        // Inside or on the ear's boundary.
        if (cross2(p, c, r) >= -tiny && cross2(c, q, r) >= -tiny && cross2(q, p, r) >= -tiny) ear = false;
      }
    }
    if (ear) {
      out.push(ids[ip], ids[i], ids[inx]);
      ids.splice(i, 1);
      xy.splice(i, 1);
      guard = 0;
      i = i % ids.length;
    } else {
      i = (i + 1) % count;
    }
  }
  if (cross2(xy[0], xy[1], xy[2]) <= tiny) fail();
  out.push(ids[0], ids[1], ids[2]);
}

/**
 * The shell between the radii pierced by the holes, or null where the
 * construction does not apply (the caller then subtracts the cutters).
 * The caller makes sure that no two cutters can touch.
 */
export function buildPiercedShell(
  kernel: MeshKernel,
  holes: RadialHoles,
  innerR: number,
  outerR: number,
  sphereSegmentCount: number,
): Manifold | null {
  const n = holes.segments;
  const holeCount = holes.directions.length;
  if (holeCount < 2 || n < 3 || !(innerR > 0) || !(outerR > innerR)) return null;
  if (!(holes.from < innerR && holes.to > outerR)) return null;
  const middle = (holes.from + holes.to) / 2;
  const frames = holes.directions.map((d) => placeAlong(d, [d[0] * middle, d[1] * middle, d[2] * middle]));
  const piercing: Piercing = { holes, frames, sides: sidePlanes(holes) };
  let outer: PiercedSurface, inner: PiercedSurface;
  try {
    outer = piercedSphere(kernel, piercing, outerR, sphereSegmentCount);
    inner = piercedSphere(kernel, piercing, innerR, sphereSegmentCount);
  } catch (error) {
    if (error instanceof Unbuildable) return null;
    throw error;
  }

  const outerCount = outer.points.length / 3;
  const wallTriangles = outer.rims.reduce((sum, rim) => sum + rim.ids.length, 0) + inner.rims.reduce((sum, rim) => sum + rim.ids.length, 0);
  const triangles = new Uint32Array(outer.triangles.length + inner.triangles.length + 3 * wallTriangles);
  triangles.set(outer.triangles);
  let t = outer.triangles.length;
  // The inner surface faces the centre.
  for (let i = 0; i < inner.triangles.length; i += 3) {
    triangles[t++] = inner.triangles[i] + outerCount;
    triangles[t++] = inner.triangles[i + 2] + outerCount;
    triangles[t++] = inner.triangles[i + 1] + outerCount;
  }
  const emit = (a: number, b: number, c: number) => {
    triangles[t++] = a;
    triangles[t++] = b;
    triangles[t++] = c;
  };
  // Each wall side joins the top's points on that side to the foot's in
  // order of their place. The outer surface leaves the rim running against
  // the places and the inner one with them, so the wall runs the top with
  // the places and the foot against them.
  try {
    for (let h = 0; h < holeCount; h++) {
      const top = sideChains(outer.rims[h], n, 0);
      const foot = sideChains(inner.rims[h], n, outerCount);
      for (let j = 0; j < n; j++) {
        const [tp, tq] = top[j];
        const [fp, fq] = foot[j];
        let i = 0, k = 0;
        while (i + 1 < tp.length || k + 1 < fp.length) {
          const topNext = i + 1 < tp.length ? tq[i + 1] : Infinity;
          const footNext = k + 1 < fp.length ? fq[k + 1] : Infinity;
          if (topNext <= footNext) {
            emit(tp[i], tp[i + 1], fp[k]);
            i++;
          } else {
            emit(tp[i], fp[k + 1], fp[k]);
            k++;
          }
        }
      }
    }
  } catch (error) {
    if (error instanceof Unbuildable) return null;
    throw error;
  }
  if (t !== triangles.length) return null;

  // Only the points the triangles use are kept.
  const outerPoints = outer.points, innerPoints = inner.points;
  const renumber = new Int32Array(outerCount + innerPoints.length / 3).fill(-1);
  const positions = new Float32Array(outerPoints.length + innerPoints.length);
  let used = 0;
  for (let i = 0; i < triangles.length; i++) {
    const id = triangles[i];
    if (renumber[id] < 0) {
      renumber[id] = used;
      const source = id < outerCount ? outerPoints : innerPoints;
      const at = 3 * (id < outerCount ? id : id - outerCount);
      positions[3 * used] = source[at];
      positions[3 * used + 1] = source[at + 1];
      positions[3 * used + 2] = source[at + 2];
      used++;
    }
    triangles[i] = renumber[id];
  }
  const vertProperties = positions.subarray(0, 3 * used);
  // A mesh the kernel refuses is left to the subtraction, like one of another genus.
  return solidFromMesh(kernel, { vertProperties, triVerts: triangles }, (shell) => shell.genus() === holeCount - 1 && shell.volume() > 0);
}

/**
 * A rim's points side by side: for side j, the point numbers from side
 * edge j to side edge j + 1 and their fractions along the side.
 */
function sideChains(rim: Rim, n: number, offset: number): [number[], number[]][] {
  const chains: [number[], number[]][] = [];
  let at = 0;
  const count = rim.ids.length;
  for (let j = 0; j < n; j++) {
    if (rim.places[at] !== j) fail();
    const ids: number[] = [rim.ids[at] + offset];
    const fractions: number[] = [0];
    at++;
    while (at < count && rim.places[at] < j + 1) {
      ids.push(rim.ids[at] + offset);
      fractions.push(rim.places[at] - j);
      at++;
    }
    ids.push(rim.ids[at % count] + offset);
    fractions.push(1);
    chains.push([ids, fractions]);
  }
  return chains;
}
