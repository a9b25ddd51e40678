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
 * together. The result is kept only when it is again a closed surface in
 * which every edge has exactly two triangles running along it opposite
 * ways; otherwise the kernel's mesh stays as it is and the caller learns
 * that a reader will not see it closed.
 */

export interface WeldOutcome {
  /** Every vertex at its own 32-bit position, or the input when nothing joined. */
  positions: Float32Array;
  indices: Uint32Array;
  /** The input triangle each output triangle is, in order; null when every triangle was kept. */
  keptTriangles: Uint32Array | null;
  /** Vertices joined with an earlier vertex at the same position. */
  joinedVertices: number;
  /** True when the mesh a reader welds is closed, consistently oriented and free of degenerate triangles. */
  clean: boolean;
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
 * given.
 */
export function classifyEdges(indices: ArrayLike<number>, vertexCount?: number): EdgeCounts {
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
      if (end === v) unpaired += j - i;
      // Sorted, so a proper pair is one use each way: 2·end, then 2·end + 1.
      else if (j - i !== 2 || other[i] === other[i + 1]) unpaired++;
      i = j;
    }
  }
  return { open, unpaired };
}

/**
 * Joins the vertices of the mesh that share a 32-bit position, drops the
 * triangles that this leaves without area and the pairs of opposite
 * triangles on the same three corners, and says whether the outcome is a
 * clean closed surface. When it is not, the input mesh is returned as it
 * was, with `clean` false.
 */
export function weldExportMesh(positions: Float32Array, indices: Uint32Array): WeldOutcome {
  const vertexCount = Math.floor(positions.length / 3);
  const { first, joined } = firstVertexAtPosition(positions);
  if (joined === 0) {
    return { positions, indices, keptTriangles: null, joinedVertices: 0, clean: classifyEdges(indices, vertexCount).unpaired === 0 };
  }
  const asIs: WeldOutcome = { positions, indices, keptTriangles: null, joinedVertices: joined, clean: false };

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
  if (keptCount === 0 || classifyEdges(outIndices, outVertices).unpaired !== 0) return asIs;
  return { positions: outPositions, indices: outIndices, keptTriangles, joinedVertices: joined, clean: true };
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
