// Results built by hand for the viewport's browser tests: a UV sphere whose equator rows are
// detail and whose front cap is marking, with the material list optionally made to mismatch.
import type { ColorMode } from '../../model/parameters';
import type { PreviewSource } from '../preview-model';

export interface FixtureOptions {
  radius: number;
  /** Moves the whole sphere, to check that framing follows the box centre. */
  offset?: [number, number, number];
  rows?: number;
  columns?: number;
  color?: string;
  detailColor?: string;
  markingColor?: string;
  colorMode?: ColorMode;
  /** Half the height of the detail band around the equator, as a share of the radius. */
  band?: number;
  /** Gives a front cap of marking triangles. */
  marking?: boolean;
  /** Drops the last material entry, so the list no longer has one entry per triangle. */
  mismatch?: boolean;
}

export function sphereFixture(options: FixtureOptions): PreviewSource {
  const rows = options.rows ?? 48;
  const columns = options.columns ?? 96;
  const [ox, oy, oz] = options.offset ?? [0, 0, 0];
  const r = options.radius;
  const band = options.band ?? 0.12;
  const vertexCount = (rows + 1) * (columns + 1);
  const positions = new Float32Array(vertexCount * 3);
  const normals = new Float32Array(vertexCount * 3);
  for (let i = 0; i <= rows; i += 1) {
    const polar = (Math.PI * i) / rows;
    for (let j = 0; j <= columns; j += 1) {
      const azimuth = (2 * Math.PI * j) / columns;
      const n = [Math.sin(polar) * Math.sin(azimuth), Math.cos(polar), Math.sin(polar) * Math.cos(azimuth)];
      const v = (i * (columns + 1) + j) * 3;
      normals.set(n, v);
      positions.set([ox + r * n[0], oy + r * n[1], oz + r * n[2]], v);
    }
  }
  const indices: number[] = [];
  const materials: number[] = [];
  for (let i = 0; i < rows; i += 1) {
    const y = Math.cos((Math.PI * (i + 0.5)) / rows);
    for (let j = 0; j < columns; j += 1) {
      const a = i * (columns + 1) + j;
      const b = a + columns + 1;
      const azimuth = (2 * Math.PI * (j + 0.5)) / columns;
      const facing = Math.sin((Math.PI * (i + 0.5)) / rows) * Math.cos(azimuth - 0.7);
      const material = Math.abs(y) < band ? 1 : options.marking && y > 0.3 && y < 0.7 && facing > 0.6 ? 2 : 0;
      indices.push(a, b, a + 1, a + 1, b, b + 1);
      materials.push(material, material);
    }
  }
  const triangleMaterials = Uint8Array.from(options.mismatch ? materials.slice(0, -1) : materials);
  return {
    previewPositions: positions,
    previewNormals: normals,
    previewIndices: Uint32Array.from(indices),
    previewTriangleMaterials: triangleMaterials,
    color: options.color ?? '',
    detailColor: options.detailColor ?? '',
    markingColor: options.markingColor ?? '',
    colorMode: options.colorMode ?? 'multi',
  };
}
