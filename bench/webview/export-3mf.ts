/**
 * Page side of bench/webview/run.sh: writes the 3MF package of a 500k-triangle
 * mesh in the desktop web view, with the platform's Deflate (what an export
 * uses) and with Deflate in script, and returns the samples and medians.
 */
import { unzipSync } from 'fflate';
import type { ExportSource } from '../../web/export/mesh-source';
import { write3mf, write3mfAsync } from '../../web/export/three-mf';
import { median } from '../harness';

/** A latitude-longitude sphere of radius 36 with 2·n² triangles, some of them detail and marking. */
function sphere(n: number): ExportSource {
  const positions = new Float32Array((n + 1) * n * 3);
  for (let i = 0; i <= n; i++) {
    for (let j = 0; j < n; j++) {
      const theta = (Math.PI * i) / n;
      const phi = (2 * Math.PI * j) / n;
      positions.set([36 * Math.sin(theta) * Math.cos(phi), 36 * Math.sin(theta) * Math.sin(phi), 36 * Math.cos(theta)], (i * n + j) * 3);
    }
  }
  const indices = new Uint32Array(n * n * 6);
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n; j++) {
      const a = i * n + j;
      const b = i * n + ((j + 1) % n);
      indices.set([a, a + n, b + n, a, b + n, b], (i * n + j) * 6);
    }
  }
  const triangleMaterials = new Uint8Array(indices.length / 3).map((_, t) => (t % 13 === 0 ? 2 : t % 7 === 0 ? 1 : 0));
  return { positions, indices, triangleMaterials, colorMode: 'multi' };
}

/** CRC-32 of the zip format. */
function crc32(bytes: Uint8Array): number {
  const table = Uint32Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
    return c >>> 0;
  });
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** True when every entry's recorded checksum and size match its unpacked bytes. */
function checksumsHold(archive: Uint8Array): boolean {
  const files = unzipSync(archive);
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  const end = archive.length - 22;
  let at = view.getUint32(end + 16, true);
  for (let i = 0; i < view.getUint16(end + 10, true); i++) {
    const nameLength = view.getUint16(at + 28, true);
    const name = new TextDecoder().decode(archive.subarray(at + 46, at + 46 + nameLength));
    const data = files[name];
    if (!data || view.getUint32(at + 16, true) !== crc32(data) || view.getUint32(at + 24, true) !== data.length) return false;
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return true;
}

async function samples(runs: number, body: () => unknown): Promise<number[]> {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await body();
    times.push(performance.now() - start);
  }
  return times;
}

(globalThis as { runExportBench?: () => Promise<unknown> }).runExportBench = async () => {
  const mesh = sphere(500);
  const written = await write3mfAsync(mesh);
  const model = unzipSync(written)['3D/3dmodel.model'];
  const checksums = checksumsHold(written);
  const native = await samples(5, () => write3mfAsync(mesh));
  const script = await samples(3, () => write3mf(mesh));
  return {
    triangles: mesh.indices.length / 3,
    modelBytes: model.length,
    packageBytes: written.length,
    nativeDeflate: typeof CompressionStream === 'function',
    checksums,
    native: { median: median(native), samples: native },
    script: { median: median(script), samples: script },
  };
};
