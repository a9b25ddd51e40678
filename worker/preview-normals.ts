/**
 * Preview shading for a closed triangle mesh: one normal per vertex,
 * except along creases sharper than the given angle, where each side
 * keeps a normal of its own and the vertex is split.
 *
 * This reproduces the kernel's `calculateNormals` on the extracted mesh,
 * on typed arrays and in time linear in the mesh size (the kernel's own
 * pass grows steeply with the number of crease vertices):
 * - A triangle's face normal is the plane of the original face it is a
 *   fragment of (the kernel's run and `faceID`), as the kernel keeps it.
 * - A vertex meeting fewer than two crease edges keeps one normal, the
 *   angle-weighted mean of its face normals.
 * - Around any other vertex, corners are grouped between crease edges;
 *   each group gets the angle-weighted normal of its corners. The first
 *   group keeps the vertex; each later group gets a copy, appended after
 *   the original vertices in the order the corners are visited.
 */

export interface PreviewMesh {
  positions: Float32Array;
  indices: Uint32Array;
  normals: Float32Array;
}

/**
 * Which original face each triangle comes from: the kernel's `faceID` per
 * triangle, unique within a run.
 */
export interface FaceGroups {
  faceID: ArrayLike<number>;
  runIndex: ArrayLike<number>;
}

const nextInTriangle = (h: number) => (h % 3 === 2 ? h - 2 : h + 1);

function angleBetween(dot: number): number {
  return dot >= 1 ? 0 : dot <= -1 ? Math.PI : Math.acos(dot);
}

/** Normalises in place; a vector without a finite direction becomes zero. */
function safeNormalize(v: Float64Array | number[], o = 0): void {
  const l = Math.sqrt(v[o] * v[o] + v[o + 1] * v[o + 1] + v[o + 2] * v[o + 2]);
  const x = v[o] / l, y = v[o + 1] / l, z = v[o + 2] / l;
  if (Number.isFinite(x) && Number.isFinite(y) && Number.isFinite(z)) {
    v[o] = x; v[o + 1] = y; v[o + 2] = z;
  } else {
    v[o] = v[o + 1] = v[o + 2] = 0;
  }
}

/**
 * The crease-split preview mesh, or null when the mesh is not a closed,
 * consistently oriented manifold (every edge shared by exactly two
 * triangles running opposite ways), for which the rule is not defined.
 */
export function creasePreviewMesh(
  positions: Float32Array,
  indices: Uint32Array,
  sharpAngleDegrees: number,
  faces?: FaceGroups,
): PreviewMesh | null {
  const vertexCount = positions.length / 3;
  const halfedgeCount = indices.length;
  const triangleCount = halfedgeCount / 3;
  if (triangleCount === 0 || !Number.isInteger(triangleCount)) return null;

  const pair = pairHalfedges(indices, vertexCount);
  if (!pair) return null;
  const faceOf = faceOfTriangles(faces, triangleCount);
  const faceNormals = originalFaceNormals(positions, indices, faceOf);
  const vertexNormals = pseudoNormals(positions, indices, faceNormals, vertexCount);
  const tri = (h: number) => (h / 3) | 0;

  // Crease edges, marked on both halfedges, and how many meet at each vertex.
  const cosLimit = Math.cos((sharpAngleDegrees * Math.PI) / 180);
  const sharp = new Uint8Array(halfedgeCount);
  const sharpAtVertex = new Uint32Array(vertexCount);
  for (let h = 0; h < halfedgeCount; h++) {
    const g = pair[h];
    if (g < h) continue;
    const a = 3 * tri(h), b = 3 * tri(g);
    const dot = faceNormals[a] * faceNormals[b] + faceNormals[a + 1] * faceNormals[b + 1] + faceNormals[a + 2] * faceNormals[b + 2];
    // The kernel's test is on the angle in degrees; only near the limit is it worth taking the arccosine.
    const isSharp = Math.abs(dot - cosLimit) > 1e-9 ? dot < cosLimit : (angleBetween(dot) * 180) / Math.PI > sharpAngleDegrees;
    if (isSharp) {
      sharp[h] = sharp[g] = 1;
      sharpAtVertex[indices[h]]++;
      sharpAtVertex[indices[g]]++;
    }
  }

  const corner = new Int32Array(halfedgeCount).fill(-1);
  const normals = new Float32Array(vertexCount * 3);
  const split = new GrowingCopies(positions, vertexCount);
  const groupOf: number[] = [];
  const groupNormals: number[] = [];

  // Unit vector from the centre towards the far end of h.
  const edgeDirection = (h: number, centre: number, out: number[]) => {
    const w = indices[nextInTriangle(h)];
    out[0] = positions[3 * w] - positions[3 * centre];
    out[1] = positions[3 * w + 1] - positions[3 * centre + 1];
    out[2] = positions[3 * w + 2] - positions[3 * centre + 2];
    safeNormalize(out);
  };

  for (let start = 0; start < halfedgeCount; start++) {
    if (corner[start] >= 0) continue;
    const vertex = indices[start];
    if (sharpAtVertex[vertex] < 2) {
      let current = start;
      do {
        current = nextInTriangle(pair[current]);
        corner[current] = vertex;
      } while (current !== start);
      normals[3 * vertex] = vertexNormals[3 * vertex];
      normals[3 * vertex + 1] = vertexNormals[3 * vertex + 1];
      normals[3 * vertex + 2] = vertexNormals[3 * vertex + 2];
      continue;
    }

    // Start on a corner whose following edge is a crease.
    let end = start;
    do {
      if (sharp[end]) break;
      end = nextInTriangle(pair[end]);
    } while (end !== start);

    groupOf.length = 0;
    groupNormals.length = 0;
    let here = [0, 0, 0];
    let next = [0, 0, 0];
    edgeDirection(end, vertex, here);
    let current = end;
    do {
      const following = nextInTriangle(pair[current]);
      edgeDirection(following, vertex, next);
      if (sharp[current]) groupNormals.push(0, 0, 0);
      groupOf.push(groupNormals.length / 3 - 1);
      // The corner of the face between the two edges, weighted by its
      // angle. Its direction is the face's plane: the kernel takes it from
      // the corner's edges in double precision, which single-precision
      // positions cannot repeat for a thin fragment.
      const f = 3 * tri(following);
      const angle = angleBetween(here[0] * next[0] + here[1] * next[1] + here[2] * next[2]);
      const g = groupNormals.length - 3;
      groupNormals[g] += faceNormals[f] * angle;
      groupNormals[g + 1] += faceNormals[f + 1] * angle;
      groupNormals[g + 2] += faceNormals[f + 2] * angle;
      const swap = here;
      here = next;
      next = swap;
      current = following;
    } while (current !== end);
    for (let g = 0; g < groupNormals.length; g += 3) safeNormalize(groupNormals, g);

    let lastGroup = 0;
    let assigned = -1;
    let index = 0;
    current = end;
    do {
      current = nextInTriangle(pair[current]);
      const group = groupOf[index++];
      const g = group * 3;
      if (assigned < 0) {
        assigned = vertex;
        normals[3 * vertex] = groupNormals[g];
        normals[3 * vertex + 1] = groupNormals[g + 1];
        normals[3 * vertex + 2] = groupNormals[g + 2];
      } else if (group !== lastGroup && group !== 0) {
        lastGroup = group;
        assigned = split.add(vertex, groupNormals[g], groupNormals[g + 1], groupNormals[g + 2]);
      }
      corner[current] = assigned;
    } while (current !== end);
  }

  return { ...split.finish(normals), indices: new Uint32Array(corner.buffer) };
}

/** Split copies of vertices, appended after the originals. */
class GrowingCopies {
  private positions: Float32Array;
  private normals: Float32Array;
  private count = 0;

  constructor(
    private readonly source: Float32Array,
    private readonly vertexCount: number,
  ) {
    this.positions = new Float32Array(Math.max(64, vertexCount >> 4) * 3);
    this.normals = new Float32Array(this.positions.length);
  }

  add(vertex: number, nx: number, ny: number, nz: number): number {
    if ((this.count + 1) * 3 > this.positions.length) {
      const positions = new Float32Array(this.positions.length * 2);
      positions.set(this.positions);
      this.positions = positions;
      const normals = new Float32Array(this.normals.length * 2);
      normals.set(this.normals);
      this.normals = normals;
    }
    const o = this.count * 3;
    this.positions[o] = this.source[3 * vertex];
    this.positions[o + 1] = this.source[3 * vertex + 1];
    this.positions[o + 2] = this.source[3 * vertex + 2];
    this.normals[o] = nx;
    this.normals[o + 1] = ny;
    this.normals[o + 2] = nz;
    return this.vertexCount + this.count++;
  }

  finish(originalNormals: Float32Array): { positions: Float32Array; normals: Float32Array } {
    const total = (this.vertexCount + this.count) * 3;
    const positions = new Float32Array(total);
    positions.set(this.source.subarray(0, this.vertexCount * 3));
    positions.set(this.positions.subarray(0, this.count * 3), this.vertexCount * 3);
    const normals = new Float32Array(total);
    normals.set(originalNormals);
    normals.set(this.normals.subarray(0, this.count * 3), this.vertexCount * 3);
    return { positions, normals };
  }
}

/** The opposite halfedge of every halfedge, or null when the mesh is not a closed oriented manifold. */
function pairHalfedges(indices: Uint32Array, vertexCount: number): Int32Array | null {
  const halfedgeCount = indices.length;
  const firstOut = new Uint32Array(vertexCount + 1);
  for (let h = 0; h < halfedgeCount; h++) {
    if (indices[h] >= vertexCount) return null;
    firstOut[indices[h] + 1]++;
  }
  for (let v = 0; v < vertexCount; v++) firstOut[v + 1] += firstOut[v];
  const fill = firstOut.slice(0, vertexCount);
  // Outgoing halfedges by start vertex, with their end vertices beside them for a contiguous scan.
  const outgoing = new Uint32Array(halfedgeCount);
  const outgoingEnd = new Uint32Array(halfedgeCount);
  for (let h = 0; h < halfedgeCount; h++) {
    const k = fill[indices[h]]++;
    outgoing[k] = h;
    outgoingEnd[k] = indices[nextInTriangle(h)];
  }
  const pair = new Int32Array(halfedgeCount);
  for (let h = 0; h < halfedgeCount; h++) {
    const from = indices[h];
    const to = indices[nextInTriangle(h)];
    let found = -1;
    for (let k = firstOut[to], last = firstOut[to + 1]; k < last; k++) {
      if (outgoingEnd[k] === from) {
        if (found >= 0) return null;
        found = outgoing[k];
      }
    }
    if (found < 0) return null;
    pair[h] = found;
  }
  for (let h = 0; h < halfedgeCount; h++) if (pair[pair[h]] !== h) return null;
  return pair;
}

/** Dense original-face numbers per triangle; each triangle its own face when the records do not fit. */
function faceOfTriangles(faces: FaceGroups | undefined, triangleCount: number): Uint32Array {
  const own = () => {
    const faceOf = new Uint32Array(triangleCount);
    for (let t = 0; t < triangleCount; t++) faceOf[t] = t;
    return faceOf;
  };
  if (!faces || faces.faceID.length !== triangleCount || faces.runIndex.length < 2) return own();
  const { faceID, runIndex } = faces;
  const runs = runIndex.length - 1;
  if (runIndex[0] !== 0 || runIndex[runs] !== triangleCount * 3) return own();
  const base = new Float64Array(runs + 1);
  for (let r = 0; r < runs; r++) {
    let largest = -1;
    for (let t = runIndex[r] / 3; t < runIndex[r + 1] / 3; t++) largest = Math.max(largest, faceID[t]);
    base[r + 1] = base[r] + largest + 1;
  }
  if (base[runs] > 4 * triangleCount + 1024) return own();
  const dense = new Int32Array(base[runs]).fill(-1);
  const faceOf = new Uint32Array(triangleCount);
  let count = 0;
  for (let r = 0; r < runs; r++) {
    for (let t = runIndex[r] / 3; t < runIndex[r + 1] / 3; t++) {
      const key = base[r] + faceID[t];
      if (dense[key] < 0) dense[key] = count++;
      faceOf[t] = dense[key];
    }
  }
  return faceOf;
}

/**
 * Unit normal of every triangle: the plane of its original face, summed
 * over the face's fragments (far steadier than a thin fragment's own
 * corners), or the triangle's own plane when the face is degenerate.
 */
function originalFaceNormals(positions: Float32Array, indices: Uint32Array, faceOf: Uint32Array): Float64Array {
  const triangleCount = indices.length / 3;
  const cross = new Float64Array(indices.length);
  let faceCount = 0;
  for (let t = 0; t < triangleCount; t++) {
    const a = indices[3 * t] * 3, b = indices[3 * t + 1] * 3, c = indices[3 * t + 2] * 3;
    const ux = positions[b] - positions[a], uy = positions[b + 1] - positions[a + 1], uz = positions[b + 2] - positions[a + 2];
    const vx = positions[c] - positions[a], vy = positions[c + 1] - positions[a + 1], vz = positions[c + 2] - positions[a + 2];
    cross[3 * t] = uy * vz - uz * vy;
    cross[3 * t + 1] = uz * vx - ux * vz;
    cross[3 * t + 2] = ux * vy - uy * vx;
    if (faceOf[t] >= faceCount) faceCount = faceOf[t] + 1;
  }
  const sums = new Float64Array(faceCount * 3);
  for (let t = 0; t < triangleCount; t++) {
    const f = faceOf[t] * 3;
    sums[f] += cross[3 * t];
    sums[f + 1] += cross[3 * t + 1];
    sums[f + 2] += cross[3 * t + 2];
  }
  for (let f = 0; f < sums.length; f += 3) safeNormalize(sums, f);
  const normals = new Float64Array(indices.length);
  for (let t = 0; t < triangleCount; t++) {
    const f = faceOf[t] * 3;
    if (sums[f] !== 0 || sums[f + 1] !== 0 || sums[f + 2] !== 0) {
      normals[3 * t] = sums[f];
      normals[3 * t + 1] = sums[f + 1];
      normals[3 * t + 2] = sums[f + 2];
    } else {
      normals[3 * t] = cross[3 * t];
      normals[3 * t + 1] = cross[3 * t + 1];
      normals[3 * t + 2] = cross[3 * t + 2];
      safeNormalize(normals, 3 * t);
      if (normals[3 * t] === 0 && normals[3 * t + 1] === 0 && normals[3 * t + 2] === 0) normals[3 * t + 2] = 1;
    }
  }
  return normals;
}

/** Angle-weighted mean of the face normals around each vertex. */
function pseudoNormals(positions: Float32Array, indices: Uint32Array, faceNormals: Float64Array, vertexCount: number): Float64Array {
  const sums = new Float64Array(vertexCount * 3);
  for (let t = 0; t < indices.length / 3; t++) {
    const a = indices[3 * t] * 3, b = indices[3 * t + 1] * 3, c = indices[3 * t + 2] * 3;
    let e0x = positions[b] - positions[a], e0y = positions[b + 1] - positions[a + 1], e0z = positions[b + 2] - positions[a + 2];
    let e1x = positions[c] - positions[b], e1y = positions[c + 1] - positions[b + 1], e1z = positions[c + 2] - positions[b + 2];
    let e2x = positions[a] - positions[c], e2y = positions[a + 1] - positions[c + 1], e2z = positions[a + 2] - positions[c + 2];
    let l = Math.sqrt(e0x * e0x + e0y * e0y + e0z * e0z);
    e0x /= l; e0y /= l; e0z /= l;
    l = Math.sqrt(e1x * e1x + e1y * e1y + e1z * e1z);
    e1x /= l; e1y /= l; e1z /= l;
    l = Math.sqrt(e2x * e2x + e2y * e2y + e2z * e2z);
    e2x /= l; e2y /= l; e2z /= l;
    const phi0 = angleBetween(-(e2x * e0x + e2y * e0y + e2z * e0z));
    const phi1 = angleBetween(-(e0x * e1x + e0y * e1y + e0z * e1z));
    const phi2 = Math.PI - phi0 - phi1;
    // A collapsed edge leaves no direction and adds nothing.
    if (!(phi0 >= 0 && phi1 >= 0)) continue;
    const nx = faceNormals[3 * t], ny = faceNormals[3 * t + 1], nz = faceNormals[3 * t + 2];
    sums[a] += phi0 * nx; sums[a + 1] += phi0 * ny; sums[a + 2] += phi0 * nz;
    sums[b] += phi1 * nx; sums[b + 1] += phi1 * ny; sums[b + 2] += phi1 * nz;
    sums[c] += phi2 * nx; sums[c + 1] += phi2 * ny; sums[c + 2] += phi2 * nz;
  }
  for (let v = 0; v < sums.length; v += 3) safeNormalize(sums, v);
  return sums;
}
