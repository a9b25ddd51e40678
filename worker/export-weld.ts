/**
 * The export mesh as file readers see it. An STL file has no vertex
 * numbers: every reader joins corners that sit at exactly the same 32-bit
 * position. The kernel works in double precision and may keep two
 * vertices apart that round to one 32-bit point (the ends of an edge far
 * shorter than a micrometre, or the two sides of a fin thinner than the
 * rounding). Joined by a reader, such an edge leaves two triangles with two
 * equal corners, and such a fin an edge shared by four triangles.
 *
 * `weldExportMesh` does that joining itself and mends its outcome the way
 * it must be mended for the surface to stay the same: triangles that lose
 * a corner have no area and are dropped, and two triangles left on the
 * same three corners facing opposite ways enclose nothing and are dropped
 * together.
 *
 * Where two surfaces of the solid really touch (along an edge, or closer
 * than the rounding), joining leaves an edge of four triangles. There the
 * copies of the touching corners that belong to different surfaces are
 * moved apart, each a little way along its own faces (far less than a
 * printer resolves), so that a reader keeps them apart too. The result is
 * kept only when it is again a closed surface in which every edge has
 * exactly two triangles running along it opposite ways; otherwise the
 * kernel's mesh stays as it is and the caller learns what a reader will
 * count in it.
 */
import { crossProduct, dotProduct, subtractVectors, vectorLength, type Vec3 } from './vectors';

export interface WeldOutcome {
  /** Every vertex at its own 32-bit position, or the input when nothing joined. */
  positions: Float32Array;
  indices: Uint32Array;
  /**
   * The input triangle each output triangle is (or whose material it
   * keeps, where a sliver was mended), in order; null when every triangle
   * was kept as it came.
   */
  keptTriangles: Uint32Array | null;
  /** Vertices joined with an earlier vertex at the same position. */
  joinedVertices: number;
  /** Corners moved apart from another surface's copy at the same position. */
  separatedVertices: number;
  /** True when the mesh a reader welds is closed, consistently oriented and free of degenerate triangles. */
  clean: boolean;
  /** The edges of the returned mesh as a reader welds it: both zero exactly when `clean`. */
  edges: EdgeCounts;
}

const nextInTriangle = (h: number) => (h % 3 === 2 ? h - 2 : h + 1);

/**
 * For each vertex, the first vertex at exactly its 32-bit position (itself
 * when it is the first); +0 and −0 count as one position, as they compare
 * equal. Open addressing on the bit patterns, linear time.
 */
export function firstVertexAtPosition(positions: Float32Array): { first: Uint32Array; joined: number } {
  const count = Math.floor(positions.length / 3);
  const bits = new Uint32Array(3 * count);
  const scratch = new Float32Array(1);
  const scratchBits = new Uint32Array(scratch.buffer);
  for (let i = 0; i < 3 * count; i++) {
    scratch[0] = positions[i] + 0;
    bits[i] = scratchBits[0];
  }
  let size = 1;
  while (size < 2 * count) size <<= 1;
  const mask = size - 1;
  const table = new Int32Array(size).fill(-1);
  const first = new Uint32Array(count);
  let joined = 0;
  for (let v = 0; v < count; v++) {
    const x = bits[3 * v], y = bits[3 * v + 1], z = bits[3 * v + 2];
    let h = Math.imul(x, 0x9e3779b1) ^ Math.imul(y ^ (y >>> 15), 0x85ebca77) ^ Math.imul(z ^ (z >>> 13), 0xc2b2ae3d);
    h = (h ^ (h >>> 16)) & mask;
    for (;;) {
      const u = table[h];
      if (u < 0) {
        table[h] = v;
        first[v] = v;
        break;
      }
      if (bits[3 * u] === x && bits[3 * u + 1] === y && bits[3 * u + 2] === z) {
        first[v] = u;
        joined++;
        break;
      }
      h = (h + 1) & mask;
    }
  }
  return { first, joined };
}

export interface EdgeCounts {
  /** Undirected edges not used by exactly two triangles (an edge of one triangle, or of three and more). */
  open: number;
  /**
   * Edges not run along by exactly two triangles in opposite directions,
   * each corner pair of a triangle with two equal corners counting as a
   * fault of its own. Zero for a closed, consistently oriented surface.
   */
  unpaired: number;
}

/**
 * Both edge counts of the triangles in one pass. Edges are bucketed by
 * their smaller vertex in typed arrays, so the pass runs in linear time
 * without a hash map. `vertexCount` is found from the indices when not
 * given; `faultyEnds`, when given, gets a 1 at both ends of every edge
 * that counts as unpaired.
 */
export function classifyEdges(indices: ArrayLike<number>, vertexCount?: number, faultyEnds?: Uint8Array): EdgeCounts {
  const halfedges = indices.length - (indices.length % 3);
  let vertices = vertexCount ?? 0;
  if (vertexCount === undefined) for (let h = 0; h < halfedges; h++) if (indices[h] >= vertices) vertices = indices[h] + 1;
  const start = new Uint32Array(vertices + 1);
  for (let h = 0; h < halfedges; h++) {
    const a = indices[h];
    const b = indices[nextInTriangle(h)];
    start[(a < b ? a : b) + 1]++;
  }
  for (let v = 0; v < vertices; v++) start[v + 1] += start[v];
  const fill = start.slice(0, vertices);
  // The other end of each edge, times two, plus one when it runs from the larger end.
  const other = new Float64Array(halfedges);
  for (let h = 0; h < halfedges; h++) {
    const a = indices[h];
    const b = indices[nextInTriangle(h)];
    if (a <= b) other[fill[a]++] = 2 * b;
    else other[fill[b]++] = 2 * a + 1;
  }
  let open = 0;
  let unpaired = 0;
  for (let v = 0; v < vertices; v++) {
    const from = start[v];
    const to = start[v + 1];
    sortBucket(other, from, to);
    let i = from;
    while (i < to) {
      const end = Math.floor(other[i] / 2);
      let j = i + 1;
      while (j < to && Math.floor(other[j] / 2) === end) j++;
      if (j - i !== 2) open++;
      // Two equal corners: every such corner pair is a fault.
      // Sorted, so a proper pair is one use each way: 2·end, then 2·end + 1.
      const faults = end === v ? j - i : j - i !== 2 || other[i] === other[i + 1] ? 1 : 0;
      if (faults > 0 && faultyEnds) faultyEnds[v] = faultyEnds[end] = 1;
      unpaired += faults;
      i = j;
    }
  }
  return { open, unpaired };
}

/** The cosine below which a sliver faces against the triangle beyond its long edge: turned over. */
const turnedOver = -0.9;

/** The cosine above which a sliver's mended halves lie in the surface of that triangle. */
const inPlane = 0.9;

/**
 * Height, in units of the 32-bit rounding at its corners, below which a
 * triangle counts as a sliver that rounding may have turned over.
 */
const sliverHeight = 64;

/**
 * The triangles with every sliver that rounding turned over or flattened
 * mended: a sliver whose apex lies on its long edge, or a rounding step
 * across it, so that it has no area or faces against the triangle beyond
 * that edge (a strict reader's exact arithmetic fails on either). The long edge is
 * swapped for the one from the apex to the far corner of that triangle,
 * which splits it at the apex: the surface stays where it was, within the
 * sliver's height, and no triangle faces the wrong way. `source` gives,
 * for each triangle, the one whose material it keeps (the far triangle's
 * for both halves of it); null when nothing was mended.
 */
export function unfoldSlivers(positions: Float32Array, indices: Uint32Array): { indices: Uint32Array; source: Uint32Array | null } {
  const triangleCount = Math.floor(indices.length / 3);
  const p = positions;
  const corner = (v: number): Vec3 => [p[3 * v], p[3 * v + 1], p[3 * v + 2]];
  // Slivers, each with its long edge (from, to) and apex.
  const slivers = new Map<number, { t: number; apex: number }>();
  const edgeKey = (a: number, b: number) => a * 4294967296 + b;
  for (let t = 0; t < triangleCount; t++) {
    const i0 = 3 * indices[3 * t], i1 = 3 * indices[3 * t + 1], i2 = 3 * indices[3 * t + 2];
    const ux = p[i1] - p[i0], uy = p[i1 + 1] - p[i0 + 1], uz = p[i1 + 2] - p[i0 + 2];
    const vx = p[i2] - p[i0], vy = p[i2 + 1] - p[i0 + 1], vz = p[i2 + 2] - p[i0 + 2];
    const wx = p[i2] - p[i1], wy = p[i2 + 1] - p[i1 + 1], wz = p[i2 + 2] - p[i1 + 2];
    const lengths = [ux * ux + uy * uy + uz * uz, wx * wx + wy * wy + wz * wz, vx * vx + vy * vy + vz * vz];
    const long = lengths[0] >= lengths[1] ? (lengths[0] >= lengths[2] ? 0 : 2) : lengths[1] >= lengths[2] ? 1 : 2;
    const longest = Math.sqrt(lengths[long]);
    if (!(longest > 0)) continue;
    const nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const area2 = Math.sqrt(nx * nx + ny * ny + nz * nz);
    const magnitude = Math.max(Math.abs(p[i0]), Math.abs(p[i0 + 1]), Math.abs(p[i0 + 2]), 1e-30);
    // The rounding at the corners, within a factor of two of the largest: the threshold is generous.
    if (area2 > 2 * sliverHeight * longest * 2 ** (Math.floor(Math.log2(magnitude)) - 23)) continue;
    const v = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
    slivers.set(edgeKey(v[(long + 1) % 3], v[long]), { t, apex: v[(long + 2) % 3] });
  }
  if (slivers.size === 0) return { indices, source: null };
  // Every edge, undirected, so that no swap makes an edge the mesh already has.
  const edges = new Set<number>();
  for (let h = 0; h < 3 * triangleCount; h++) {
    const a = indices[h];
    const b = indices[nextInTriangle(h)];
    edges.add(edgeKey(Math.min(a, b), Math.max(a, b)));
  }
  let out: Uint32Array | null = null;
  let source: Uint32Array | null = null;
  const changed = new Uint8Array(triangleCount);
  for (let u = 0; u < triangleCount; u++) {
    for (let k = 0; k < 3; k++) {
      const a = indices[3 * u + k];
      const b = indices[3 * u + ((k + 1) % 3)];
      const sliver = slivers.get(edgeKey(a, b));
      if (!sliver || sliver.t === u || changed[u] || changed[sliver.t]) continue;
      // The sliver runs b → a along the edge with its apex c; this triangle a → b, then d.
      const c = sliver.apex;
      const d = indices[3 * u + ((k + 2) % 3)];
      if (c === d) continue;
      const [pa, pb, pc, pd] = [corner(a), corner(b), corner(c), corner(d)];
      const facing = crossProduct(subtractVectors(pb, pa), subtractVectors(pd, pa));
      const sliverFacing = crossProduct(subtractVectors(pa, pb), subtractVectors(pc, pb));
      // Flat, or turned over within the far triangle's surface; a sliver across a crease is left alone.
      if (!(vectorLength(sliverFacing) === 0 || dotProduct(sliverFacing, facing) < turnedOver * vectorLength(sliverFacing) * vectorLength(facing))) continue;
      // The halves (d, a, c) and (c, b, d) of the quad a, c, b, d, both lying in the far triangle's surface.
      const first = crossProduct(subtractVectors(pa, pd), subtractVectors(pc, pd));
      const second = crossProduct(subtractVectors(pb, pc), subtractVectors(pd, pc));
      if (!(dotProduct(first, facing) > inPlane * vectorLength(first) * vectorLength(facing) && dotProduct(second, facing) > inPlane * vectorLength(second) * vectorLength(facing))) continue;
      if (edges.has(edgeKey(Math.min(c, d), Math.max(c, d)))) continue;
      out ??= indices.slice();
      source ??= Uint32Array.from({ length: triangleCount }, (_, t) => t);
      out.set([d, a, c], 3 * sliver.t);
      out.set([c, b, d], 3 * u);
      edges.add(edgeKey(Math.min(c, d), Math.max(c, d)));
      source[sliver.t] = u;
      changed[u] = changed[sliver.t] = 1;
    }
  }
  return out ? { indices: out, source } : { indices, source: null };
}

/** Rounds of moving touching copies apart before the kernel's mesh is kept as it is. */
const separationRounds = 4;

/** Farthest a touching copy is moved along its faces, in millimetres: far below any print resolution. */
const separationLimit = 1e-3;

/**
 * Mends the slivers that rounding turned over (`unfoldSlivers`), joins
 * the vertices of the mesh that share a 32-bit position, drops the
 * triangles that this leaves without area and the pairs of opposite
 * triangles on the same three corners, moves apart the copies of surfaces
 * that touch, and says whether the outcome is a clean closed surface.
 * When it is not, the input mesh is returned as it was, with `clean`
 * false and its edges as a reader counts them.
 */
export function weldExportMesh(positions: Float32Array, indices: Uint32Array): WeldOutcome {
  const unfolded = unfoldSlivers(positions, indices);
  let outcome = weldMesh(positions, unfolded.indices);
  if (unfolded.source) outcome = { ...outcome, keptTriangles: composed(unfolded.source, outcome.keptTriangles) };
  if (outcome.clean) {
    const split = splitPinchedVertices(outcome.positions, outcome.indices);
    if (split) outcome = { ...outcome, ...split, separatedVertices: outcome.separatedVertices + split.moved };
  }
  if (outcome.separatedVertices === 0) return outcome;
  // A copy moved apart across a sliver's apex turns that sliver over.
  const moved = unfoldSlivers(outcome.positions, outcome.indices);
  if (!moved.source) return outcome;
  return { ...outcome, indices: moved.indices, keptTriangles: composed(outcome.keptTriangles, moved.source) };
}

/**
 * The closed mesh with every vertex where surfaces meet only at that point
 * (its triangles fall into several fans) split into one copy per fan,
 * each moved a little along its own fan's faces so that a reader keeps
 * the copies apart (a sliver of a fan that the move turns over is mended
 * after the weld); null when there is none, or when the copies do not
 * come out at positions of their own on a surface still closed.
 */
function splitPinchedVertices(
  positions: Float32Array,
  indices: Uint32Array,
): { positions: Float32Array; indices: Uint32Array; moved: number } | null {
  const vertexCount = positions.length / 3;
  const start = new Uint32Array(vertexCount + 1);
  for (let h = 0; h < indices.length; h++) start[indices[h] + 1]++;
  for (let v = 0; v < vertexCount; v++) start[v + 1] += start[v];
  const fill = start.slice(0, vertexCount);
  const around = new Uint32Array(indices.length);
  for (let h = 0; h < indices.length; h++) around[fill[indices[h]]++] = (h - (h % 3)) / 3;
  const copies: { vertex: number; fan: number[] }[] = [];
  // Per vertex: its triangles joined through the edges from it they share, by a small union-find;
  // `seen[w]` holds 1 + the position of the first triangle met with neighbour w.
  const seen = new Int32Array(vertexCount);
  let parent = new Int32Array(64);
  for (let v = 0; v < vertexCount; v++) {
    const from = start[v];
    const count = start[v + 1] - from;
    // Two fans hold three triangles each at least.
    if (count < 6) continue;
    if (count > parent.length) parent = new Int32Array(2 * count);
    for (let i = 0; i < count; i++) parent[i] = i;
    const find = (i: number): number => {
      while (parent[i] !== i) i = parent[i] = parent[parent[i]];
      return i;
    };
    let fans = count;
    for (let i = 0; i < count; i++) {
      const t = around[from + i];
      for (let k = 0; k < 3; k++) {
        const w = indices[3 * t + k];
        if (w === v) continue;
        if (seen[w] === 0) seen[w] = i + 1;
        else {
          const [x, y] = [find(i), find(seen[w] - 1)];
          if (x !== y) {
            parent[x] = y;
            fans--;
          }
        }
      }
    }
    for (let i = 0; i < count; i++) {
      const t = around[from + i];
      for (let k = 0; k < 3; k++) seen[indices[3 * t + k]] = 0;
    }
    if (fans < 2) continue;
    const byRoot = new Map<number, number[]>();
    for (let i = 0; i < count; i++) {
      const root = find(i);
      const fan = byRoot.get(root) ?? byRoot.set(root, []).get(root)!;
      fan.push(around[from + i]);
    }
    for (const fan of byRoot.values()) copies.push({ vertex: v, fan });
  }
  if (copies.length === 0) return null;
  const out = new Float32Array(positions.length + 3 * copies.length);
  out.set(positions);
  const outIndices = indices.slice();
  const point = (v: number, k: number) => positions[3 * v + k];
  let next = vertexCount;
  for (const { vertex: v, fan } of copies) {
    const direction = [0, 0, 0];
    let reach = Infinity;
    for (const t of fan) {
      const corners = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
      const toCentre = [0, 1, 2].map((k) => (point(corners[0], k) + point(corners[1], k) + point(corners[2], k)) / 3 - point(v, k));
      const length = Math.hypot(toCentre[0], toCentre[1], toCentre[2]);
      if (length > 0) for (let k = 0; k < 3; k++) direction[k] += toCentre[k] / length;
      const [a, b] = corners.filter((w) => w !== v);
      const edge = [0, 1, 2].map((k) => point(b, k) - point(a, k));
      const toV = [0, 1, 2].map((k) => point(v, k) - point(a, k));
      const area2 = Math.hypot(edge[1] * toV[2] - edge[2] * toV[1], edge[2] * toV[0] - edge[0] * toV[2], edge[0] * toV[1] - edge[1] * toV[0]);
      reach = Math.min(reach, area2 / (Math.hypot(edge[0], edge[1], edge[2]) || Infinity));
    }
    const length = Math.hypot(direction[0], direction[1], direction[2]);
    const magnitude = Math.max(Math.abs(point(v, 0)), Math.abs(point(v, 1)), Math.abs(point(v, 2)), 1e-30);
    const rounding = 2 ** (Math.floor(Math.log2(magnitude)) - 23);
    const step = Math.max(Math.min(separationLimit, 0.25 * reach), 8 * rounding);
    if (!(length > 0)) return null;
    const copy = next++;
    for (let k = 0; k < 3; k++) out[3 * copy + k] = point(v, k) + (step * direction[k]) / length;
    for (const t of fan) for (let k = 0; k < 3; k++) if (outIndices[3 * t + k] === v) outIndices[3 * t + k] = copy;
  }
  // The vertex itself is left unused: the copies take its place.
  const used = new Uint8Array(next);
  for (const v of outIndices) used[v] = 1;
  const renumber = new Uint32Array(next);
  let kept = 0;
  for (let v = 0; v < next; v++) if (used[v]) renumber[v] = kept++;
  const compact = new Float32Array(3 * kept);
  for (let v = 0; v < next; v++) if (used[v]) compact.set(out.subarray(3 * v, 3 * v + 3), 3 * renumber[v]);
  const remapped = outIndices.map((v) => renumber[v]);
  // Only copies apart from every other position, on a surface still closed, will do.
  if (firstVertexAtPosition(compact).joined > 0 || classifyEdges(remapped, kept).unpaired > 0) return null;
  return { positions: compact, indices: remapped, moved: copies.length };
}

/** The triangle map `after` applied on top of `before` (either null for keeping every triangle as it is). */
function composed(before: Uint32Array | null, after: Uint32Array | null): Uint32Array | null {
  if (!after) return before;
  if (!before) return after;
  return after.map((t) => before[t]);
}

function weldMesh(positions: Float32Array, indices: Uint32Array): WeldOutcome {
  const vertexCount = Math.floor(positions.length / 3);
  let current = positions;
  let separatedVertices = 0;
  for (let round = 0; ; round++) {
    const { first, joined } = firstVertexAtPosition(current);
    const faulty = new Uint8Array(vertexCount);
    if (joined === 0 && separatedVertices === 0) {
      const edges = classifyEdges(indices, vertexCount);
      if (edges.unpaired === 0) return { positions, indices, keptTriangles: null, joinedVertices: 0, separatedVertices, clean: true, edges };
      // Faults without joined corners are the kernel's own: nothing to move apart.
      break;
    }
    let welded = joinAndDrop(current, indices, first, faulty);
    // A flap moved off the surface it touched may be left as a shell of its own that encloses nothing.
    if (welded && separatedVertices > 0) welded = withoutEmptyShells(welded);
    if (welded) return { ...welded, joinedVertices: joined, separatedVertices, clean: true, edges: { open: 0, unpaired: 0 } };
    if (round === separationRounds) break;
    const separated = separateTouching(current, indices, first, faulty);
    if (!separated) break;
    current = separated.positions;
    separatedVertices += separated.moved;
  }
  const { first, joined } = firstVertexAtPosition(positions);
  const asRead = Uint32Array.from(indices, (v) => first[v]);
  return {
    positions,
    indices,
    keptTriangles: null,
    joinedVertices: joined,
    separatedVertices: 0,
    clean: false,
    edges: classifyEdges(asRead, vertexCount),
  };
}

/**
 * The mesh with its vertices joined by `first`, without the triangles that
 * lost their area and the opposite pairs on the same corners; null when
 * that is not a closed, consistently oriented surface, with `faulty`
 * marking the joined vertices (first of their position) at the ends of the
 * edges that are not.
 */
function joinAndDrop(
  positions: Float32Array,
  indices: Uint32Array,
  first: Uint32Array,
  faulty: Uint8Array,
): WeldedMesh | null {
  const vertexCount = first.length;
  const triangleCount = Math.floor(indices.length / 3);
  const welded = new Uint32Array(3 * triangleCount);
  const keep = new Uint8Array(triangleCount);
  // Opposite triangles on the same corners can only arise where vertices were joined.
  const touched = new Uint8Array(vertexCount);
  for (let v = 0; v < vertexCount; v++) if (first[v] !== v) touched[v] = touched[first[v]] = 1;
  const onJoined = new Map<string, number[]>();
  for (let t = 0; t < triangleCount; t++) {
    const a = first[indices[3 * t]], b = first[indices[3 * t + 1]], c = first[indices[3 * t + 2]];
    welded[3 * t] = a;
    welded[3 * t + 1] = b;
    welded[3 * t + 2] = c;
    if (a === b || b === c || c === a) continue;
    keep[t] = 1;
    if (!touched[a] && !touched[b] && !touched[c]) continue;
    // The same key for every rotation; the sign tells the two orientations apart.
    const low = Math.min(a, b, c);
    const [p, q] = low === a ? [b, c] : low === b ? [c, a] : [a, b];
    const key = p < q ? `${low},${p},${q}` : `${low},${q},${p}`;
    const list = onJoined.get(key);
    const signed = p < q ? t + 1 : -(t + 1);
    if (list) list.push(signed);
    else onJoined.set(key, [signed]);
  }
  for (const list of onJoined.values()) {
    if (list.length < 2) continue;
    const forward = list.filter((s) => s > 0);
    const backward = list.filter((s) => s < 0);
    const pairs = Math.min(forward.length, backward.length);
    for (let i = 0; i < pairs; i++) {
      keep[forward[i] - 1] = 0;
      keep[-backward[i] - 1] = 0;
    }
  }

  const keptCount = keep.reduce((sum, k) => sum + k, 0);
  const keptTriangles = new Uint32Array(keptCount);
  const used = new Uint8Array(vertexCount);
  for (let t = 0, k = 0; t < triangleCount; t++) {
    if (!keep[t]) continue;
    keptTriangles[k++] = t;
    used[welded[3 * t]] = used[welded[3 * t + 1]] = used[welded[3 * t + 2]] = 1;
  }
  // Surviving vertices keep their order.
  const renumber = new Uint32Array(vertexCount);
  let outVertices = 0;
  for (let v = 0; v < vertexCount; v++) if (used[v]) renumber[v] = outVertices++;
  const outPositions = new Float32Array(3 * outVertices);
  for (let v = 0; v < vertexCount; v++) {
    if (!used[v]) continue;
    const o = renumber[v];
    outPositions[3 * o] = positions[3 * v];
    outPositions[3 * o + 1] = positions[3 * v + 1];
    outPositions[3 * o + 2] = positions[3 * v + 2];
  }
  const outIndices = new Uint32Array(3 * keptCount);
  for (let k = 0; k < keptCount; k++) {
    const t = keptTriangles[k];
    outIndices[3 * k] = renumber[welded[3 * t]];
    outIndices[3 * k + 1] = renumber[welded[3 * t + 1]];
    outIndices[3 * k + 2] = renumber[welded[3 * t + 2]];
  }
  if (keptCount === 0) return null;
  const faultyOut = new Uint8Array(outVertices);
  if (classifyEdges(outIndices, outVertices, faultyOut).unpaired === 0) {
    return { positions: outPositions, indices: outIndices, keptTriangles };
  }
  for (let v = 0; v < vertexCount; v++) if (used[v] && faultyOut[renumber[v]]) faulty[v] = 1;
  return null;
}


type WeldedMesh = { positions: Float32Array; indices: Uint32Array; keptTriangles: Uint32Array };

/**
 * Mean thickness (enclosed volume over area, mm) below which a shell holds
 * nothing a printer can make: a flap or a void that touched the rest of the
 * surface before it was moved apart from it.
 */
const emptyShellThickness = 0.01;

/**
 * The closed mesh without the shells (parts joined by edges) that are
 * thinner on average than `emptyShellThickness`. Null when nothing would
 * be left.
 */
function withoutEmptyShells(mesh: WeldedMesh): WeldedMesh | null {
  const { positions: p, indices } = mesh;
  const vertexCount = p.length / 3;
  const triangleCount = indices.length / 3;
  const parent = Uint32Array.from({ length: triangleCount }, (_, t) => t);
  const find = (t: number): number => {
    while (parent[t] !== t) t = parent[t] = parent[parent[t]];
    return t;
  };
  const byEdge = new Map<number, number>();
  for (let h = 0; h < 3 * triangleCount; h++) {
    const a = indices[h];
    const b = indices[nextInTriangle(h)];
    const key = a < b ? a * vertexCount + b : b * vertexCount + a;
    const t = (h - (h % 3)) / 3;
    const other = byEdge.get(key);
    if (other === undefined) byEdge.set(key, t);
    else parent[find(other)] = find(t);
  }
  const volume = new Float64Array(triangleCount);
  const area = new Float64Array(triangleCount);
  for (let t = 0; t < triangleCount; t++) {
    const a = 3 * indices[3 * t], b = 3 * indices[3 * t + 1], c = 3 * indices[3 * t + 2];
    const shell = find(t);
    volume[shell] +=
      (p[a] * (p[b + 1] * p[c + 2] - p[b + 2] * p[c + 1]) -
        p[a + 1] * (p[b] * p[c + 2] - p[b + 2] * p[c]) +
        p[a + 2] * (p[b] * p[c + 1] - p[b + 1] * p[c])) /
      6;
    const ux = p[b] - p[a], uy = p[b + 1] - p[a + 1], uz = p[b + 2] - p[a + 2];
    const vx = p[c] - p[a], vy = p[c + 1] - p[a + 1], vz = p[c + 2] - p[a + 2];
    area[shell] += Math.hypot(uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx) / 2;
  }
  const keep: number[] = [];
  for (let t = 0; t < triangleCount; t++) {
    const shell = find(t);
    if (Math.abs(volume[shell]) > emptyShellThickness * area[shell]) keep.push(t);
  }
  if (keep.length === triangleCount) return mesh;
  if (keep.length === 0) return null;
  // Surviving vertices keep their order.
  const renumber = new Int32Array(vertexCount).fill(-1);
  for (const t of keep) for (let j = 0; j < 3; j++) renumber[indices[3 * t + j]] = 0;
  let used = 0;
  for (let v = 0; v < vertexCount; v++) if (renumber[v] === 0) renumber[v] = used++;
  const outIndices = new Uint32Array(3 * keep.length);
  const keptTriangles = new Uint32Array(keep.length);
  keep.forEach((t, k) => {
    keptTriangles[k] = mesh.keptTriangles[t];
    for (let j = 0; j < 3; j++) outIndices[3 * k + j] = renumber[indices[3 * t + j]];
  });
  const outPositions = new Float32Array(3 * used);
  for (let v = 0; v < vertexCount; v++) if (renumber[v] >= 0) outPositions.set(p.subarray(3 * v, 3 * v + 3), 3 * renumber[v]);
  return { positions: outPositions, indices: outIndices, keptTriangles };
}

/**
 * New positions in which, at every faulty joined position, the corners of
 * each surface that meets there are moved together along that surface's
 * own faces, away from the other surfaces' copies; null when nothing could
 * be moved. The corners of one surface at a position are those joined to
 * each other by the mesh's own edges (edges shorter than the rounding);
 * they stay together. A copy moves a quarter of its height over the
 * opposite edge of each of its triangles at most, so that none turns
 * over, unless it must move farther to reach another 32-bit position: the
 * sliver it turns over then is mended after the weld.
 */
function separateTouching(
  positions: Float32Array,
  indices: Uint32Array,
  first: Uint32Array,
  faulty: Uint8Array,
): { positions: Float32Array; moved: number } | null {
  const vertexCount = first.length;
  const triangleCount = Math.floor(indices.length / 3);
  // Corners at one position, grouped by the edges between them.
  const group = new Int32Array(vertexCount).fill(-1);
  const root = (v: number): number => {
    let r = v;
    while (group[r] >= 0 && group[r] !== r) r = group[r];
    while (group[v] >= 0 && group[v] !== r) {
      const next = group[v];
      group[v] = r;
      v = next;
    }
    return r;
  };
  for (let v = 0; v < vertexCount; v++) if (faulty[first[v]]) group[v] = v;
  for (let h = 0; h < 3 * triangleCount; h++) {
    const a = indices[h];
    const b = indices[nextInTriangle(h)];
    if (group[a] < 0 || first[a] !== first[b]) continue;
    const ra = root(a), rb = root(b);
    if (ra !== rb) group[Math.max(ra, rb)] = Math.min(ra, rb);
  }
  // Surfaces meeting at each faulty position.
  const surfaces = new Map<number, Set<number>>();
  for (let v = 0; v < vertexCount; v++) {
    if (group[v] < 0) continue;
    const at = surfaces.get(first[v]);
    if (at) at.add(root(v));
    else surfaces.set(first[v], new Set([root(v)]));
  }
  // Direction along each touching surface's own faces, and its shortest reach to another corner.
  const moves = new Map<number, { direction: [number, number, number]; reach: number }>();
  for (const roots of surfaces.values()) {
    if (roots.size < 2) continue;
    for (const r of roots) moves.set(r, { direction: [0, 0, 0], reach: Infinity });
  }
  if (moves.size === 0) return null;
  const point = (v: number, k: number) => positions[3 * v + k];
  for (let t = 0; t < triangleCount; t++) {
    const corners = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
    const [a, b, c] = corners.map((v) => first[v]);
    if (a === b || b === c || c === a) continue;
    for (const v of corners) {
      if (group[v] < 0) continue;
      const move = moves.get(root(v));
      if (!move) continue;
      const toCentre = [0, 1, 2].map((k) => (point(corners[0], k) + point(corners[1], k) + point(corners[2], k)) / 3 - point(v, k));
      const length = Math.hypot(toCentre[0], toCentre[1], toCentre[2]);
      if (!(length > 0)) continue;
      for (let k = 0; k < 3; k++) move.direction[k] += toCentre[k] / length;
      for (const w of corners) {
        if (first[w] === first[v]) continue;
        const d = Math.hypot(point(w, 0) - point(v, 0), point(w, 1) - point(v, 1), point(w, 2) - point(v, 2));
        if (d < move.reach) move.reach = d;
      }
      // No farther than a share of its height over the opposite edge, so that no triangle of it turns
      // over, unless the step to the next 32-bit position is longer (a sliver: mended after the weld).
      const [a, b] = corners.filter((w) => w !== v);
      const edge = [0, 1, 2].map((k) => point(b, k) - point(a, k));
      const toV = [0, 1, 2].map((k) => point(v, k) - point(a, k));
      const edgeLength = Math.hypot(edge[0], edge[1], edge[2]);
      if (edgeLength > 0) {
        const area2 = Math.hypot(
          edge[1] * toV[2] - edge[2] * toV[1],
          edge[2] * toV[0] - edge[0] * toV[2],
          edge[0] * toV[1] - edge[1] * toV[0],
        );
        move.reach = Math.min(move.reach, area2 / edgeLength);
      }
    }
  }
  const out = positions.slice();
  let moved = 0;
  for (let v = 0; v < vertexCount; v++) {
    if (group[v] < 0) continue;
    const move = moves.get(root(v));
    if (!move) continue;
    const length = Math.hypot(move.direction[0], move.direction[1], move.direction[2]);
    if (!(length > 0) || !Number.isFinite(move.reach)) continue;
    // Far enough to reach another 32-bit position, never near the next corner.
    const magnitude = Math.max(Math.abs(point(v, 0)), Math.abs(point(v, 1)), Math.abs(point(v, 2)), 1e-30);
    const rounding = 2 ** (Math.floor(Math.log2(magnitude)) - 23);
    const step = Math.max(Math.min(separationLimit, 0.25 * move.reach), 8 * rounding);
    for (let k = 0; k < 3; k++) out[3 * v + k] = point(v, k) + (step * move.direction[k]) / length;
    moved++;
  }
  return moved > 0 ? { positions: out, moved } : null;
}

/** Sorts values[from, to) in place: the buckets of an edge count hold a handful of entries, so insertion sort. */
export function sortBucket(values: Float64Array | Uint32Array, from: number, to: number): void {
  for (let i = from + 1; i < to; i++) {
    const x = values[i];
    let j = i - 1;
    while (j >= from && values[j] > x) {
      values[j + 1] = values[j];
      j--;
    }
    values[j + 1] = x;
  }
}
