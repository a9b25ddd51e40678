/** Binary STL: an 80-byte header, the triangle count and 50 bytes per triangle, little-endian. */
import { exportPositions, type ExportSource } from './mesh-source';

export const stlHeaderText = 'Brivel printable manifold mesh — dimensions in millimeters';

const headerBytes = 80;
const recordBytes = 50;

/** Size in bytes of the STL file of a mesh with `triangles` triangles. */
export function stlFileSize(triangles: number): number {
  return headerBytes + 4 + recordBytes * triangles;
}

/**
 * Unit normal of the triangle (a, b, c) of `positions`, from (b − a) × (c − a)
 * in double precision; a triangle without area gets (0, 0, 0).
 */
export function facetNormal(
  positions: ArrayLike<number>,
  a: number,
  b: number,
  c: number,
  out: [number, number, number] = [0, 0, 0],
): [number, number, number] {
  const ax = positions[3 * a], ay = positions[3 * a + 1], az = positions[3 * a + 2];
  const ux = positions[3 * b] - ax, uy = positions[3 * b + 1] - ay, uz = positions[3 * b + 2] - az;
  const vx = positions[3 * c] - ax, vy = positions[3 * c + 1] - ay, vz = positions[3 * c + 2] - az;
  const nx = uy * vz - uz * vy;
  const ny = uz * vx - ux * vz;
  const nz = ux * vy - uy * vx;
  const length = Math.sqrt(nx * nx + ny * ny + nz * nz) || 1;
  out[0] = nx / length;
  out[1] = ny / length;
  out[2] = nz / length;
  return out;
}

/** The complete binary STL file of the result's export mesh; the same result always gives the same bytes. */
export function writeStl(source: Pick<ExportSource, 'positions' | 'indices' | 'exportUpAxis'>): Uint8Array<ArrayBuffer> {
  const positions = exportPositions(source);
  const indices = source.indices;
  const triangles = Math.floor(indices.length / 3);
  const bytes = new Uint8Array(stlFileSize(triangles));
  const header = new TextEncoder().encode(stlHeaderText);
  bytes.set(header.subarray(0, headerBytes), 0);
  const view = new DataView(bytes.buffer);
  view.setUint32(headerBytes, triangles, true);
  const normal: [number, number, number] = [0, 0, 0];
  let offset = headerBytes + 4;
  for (let k = 0; k < triangles; k += 1) {
    const i0 = indices[3 * k], i1 = indices[3 * k + 1], i2 = indices[3 * k + 2];
    facetNormal(positions, i0, i1, i2, normal);
    view.setFloat32(offset, normal[0], true);
    view.setFloat32(offset + 4, normal[1], true);
    view.setFloat32(offset + 8, normal[2], true);
    view.setFloat32(offset + 12, positions[3 * i0], true);
    view.setFloat32(offset + 16, positions[3 * i0 + 1], true);
    view.setFloat32(offset + 20, positions[3 * i0 + 2], true);
    view.setFloat32(offset + 24, positions[3 * i1], true);
    view.setFloat32(offset + 28, positions[3 * i1 + 1], true);
    view.setFloat32(offset + 32, positions[3 * i1 + 2], true);
    view.setFloat32(offset + 36, positions[3 * i2], true);
    view.setFloat32(offset + 40, positions[3 * i2 + 1], true);
    view.setFloat32(offset + 44, positions[3 * i2 + 2], true);
    // The attribute byte count stays 0 from the zero-filled allocation.
    offset += recordBytes;
  }
  return bytes;
}
