/**
 * The mesh as a reader of an STL file sees it. An STL file stores three
 * 32-bit corners per triangle and no vertex numbers, so a reader welds
 * corners that sit at exactly the same 32-bit position into one vertex.
 * Corners the kernel keeps apart can become one that way: a triangle may
 * lose its area (two equal corners) and an edge may end up in four
 * triangles. This check welds as such a reader does and counts both.
 */

export interface WeldReport {
  /** Vertices after welding. */
  vertices: number;
  triangles: number;
  /** Triangles with two or three equal corners after welding. */
  degenerateTriangles: number;
  /** Edges of the other triangles used by one triangle only. */
  openEdges: number;
  /** Edges used by three or more triangles. */
  pinchedEdges: number;
  /** Edges whose two triangles run along them the same way (one of them is turned over). */
  misorientedEdges: number;
  /**
   * Vertices where surfaces meet only at that point: the triangles around
   * them form more than one fan. Strict readers take such a file as not
   * closed.
   */
  pinchedVertices: number;
  /** Triangles of three distinct corners in one line: no area, no facing, which exact readers reject. */
  flatTriangles: number;
}

/** True when the welded mesh is a closed, consistently oriented surface without degenerate triangles. */
export function weldsCleanly(report: WeldReport): boolean {
  return (
    report.degenerateTriangles === 0 &&
    report.openEdges === 0 &&
    report.pinchedEdges === 0 &&
    report.misorientedEdges === 0 &&
    report.pinchedVertices === 0 &&
    report.flatTriangles === 0
  );
}

/**
 * Welds the corners of the triangles by their exact 32-bit position and
 * counts what a reader would object to. `positions` holds x, y, z per
 * vertex (rounded to 32 bits here), `indices` three vertex numbers per
 * triangle.
 */
export function weldCheck(positions: ArrayLike<number>, indices: ArrayLike<number>): WeldReport {
  const vertexCount = Math.floor(positions.length / 3);
  const rounded = new Float32Array(vertexCount * 3);
  // +0 and −0 compare equal, as a reader comparing numbers treats them.
  for (let i = 0; i < rounded.length; i++) rounded[i] = positions[i] + 0;
  const bits = new Uint32Array(rounded.buffer);
  const byPosition = new Map<string, number>();
  const welded = new Uint32Array(vertexCount);
  for (let v = 0; v < vertexCount; v++) {
    const key = `${bits[3 * v]} ${bits[3 * v + 1]} ${bits[3 * v + 2]}`;
    let id = byPosition.get(key);
    if (id === undefined) {
      id = byPosition.size;
      byPosition.set(key, id);
    }
    welded[v] = id;
  }
  const vertices = byPosition.size;

  const triangles = Math.floor(indices.length / 3);
  const undirected = new Float64Array(3 * triangles);
  const directed = new Float64Array(3 * triangles);
  let edges = 0;
  let degenerateTriangles = 0;
  for (let t = 0; t < triangles; t++) {
    const a = welded[indices[3 * t]];
    const b = welded[indices[3 * t + 1]];
    const c = welded[indices[3 * t + 2]];
    if (a === b || b === c || c === a) {
      degenerateTriangles++;
      continue;
    }
    for (const [p, q] of [[a, b], [b, c], [c, a]]) {
      undirected[edges] = Math.min(p, q) * vertices + Math.max(p, q);
      directed[edges] = p * vertices + q;
      edges++;
    }
  }
  const runs = (keys: Float64Array): number[] => {
    keys.sort();
    const lengths: number[] = [];
    let i = 0;
    while (i < keys.length) {
      let j = i + 1;
      while (j < keys.length && keys[j] === keys[i]) j++;
      lengths.push(j - i);
      i = j;
    }
    return lengths;
  };
  let openEdges = 0;
  let pinchedEdges = 0;
  for (const uses of runs(undirected.subarray(0, edges))) {
    if (uses === 1) openEdges++;
    else if (uses > 2) pinchedEdges++;
  }
  let misorientedEdges = 0;
  for (const uses of runs(directed.subarray(0, edges))) if (uses > 1) misorientedEdges++;
  const pinchedVertices = countPinchedVertices(welded, indices, vertices);
  return { vertices, triangles, degenerateTriangles, openEdges, pinchedEdges, misorientedEdges, pinchedVertices, flatTriangles: countFlatTriangles(rounded, welded, indices) };
}

/** Triangles of three distinct corners, by the welded corners, whose 32-bit positions lie in one line. */
function countFlatTriangles(rounded: Float32Array, welded: Uint32Array, indices: ArrayLike<number>): number {
  let flat = 0;
  for (let t = 0; t < Math.floor(indices.length / 3); t++) {
    const [i, j, k] = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
    if (welded[i] === welded[j] || welded[j] === welded[k] || welded[k] === welded[i]) continue;
    const u = [0, 1, 2].map((c) => rounded[3 * j + c] - rounded[3 * i + c]);
    const w = [0, 1, 2].map((c) => rounded[3 * k + c] - rounded[3 * i + c]);
    if (u[1] * w[2] - u[2] * w[1] === 0 && u[2] * w[0] - u[0] * w[2] === 0 && u[0] * w[1] - u[1] * w[0] === 0) flat++;
  }
  return flat;
}

/**
 * Vertices whose triangles fall into more than one fan: the far edges of
 * the triangles around a vertex (its link) join into one ring around a
 * vertex of a closed surface, into several where surfaces meet at a point.
 */
function countPinchedVertices(welded: Uint32Array, indices: ArrayLike<number>, vertices: number): number {
  const around: number[][] = Array.from({ length: vertices }, () => []);
  for (let t = 0; t < Math.floor(indices.length / 3); t++) {
    const [a, b, c] = [welded[indices[3 * t]], welded[indices[3 * t + 1]], welded[indices[3 * t + 2]]];
    if (a === b || b === c || c === a) continue;
    around[a].push(b, c);
    around[b].push(c, a);
    around[c].push(a, b);
  }
  let pinched = 0;
  for (const link of around) {
    if (link.length === 0) continue;
    const parent = new Map<number, number>();
    const find = (x: number): number => {
      let r = x;
      while (parent.get(r) !== r) r = parent.get(r)!;
      parent.set(x, r);
      return r;
    };
    for (const x of link) if (!parent.has(x)) parent.set(x, x);
    let fans = parent.size;
    for (let i = 0; i < link.length; i += 2) {
      const [p, q] = [find(link[i]), find(link[i + 1])];
      if (p !== q) {
        parent.set(p, q);
        fans--;
      }
    }
    if (fans > 1) pinched++;
  }
  return pinched;
}

/**
 * The triangles of a binary STL file as one corner list: every corner its
 * own vertex, as the file stores it, with indices 0, 1, 2, … in order.
 */
export function readStlCorners(bytes: Uint8Array): { positions: Float32Array; indices: Uint32Array } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const triangles = view.getUint32(80, true);
  if (bytes.byteLength !== 84 + 50 * triangles) throw new Error(`STL of ${bytes.byteLength} bytes cannot hold ${triangles} triangles`);
  const positions = new Float32Array(9 * triangles);
  for (let t = 0; t < triangles; t++) {
    const record = 84 + 50 * t;
    for (let k = 0; k < 9; k++) positions[9 * t + k] = view.getFloat32(record + 12 + 4 * k, true);
  }
  const indices = new Uint32Array(3 * triangles);
  for (let i = 0; i < indices.length; i++) indices[i] = i;
  return { positions, indices };
}
