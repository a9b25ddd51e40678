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
  const native = await samples(5, () => write3mfAsync(mesh));
  const script = await samples(3, () => write3mf(mesh));
  return {
    triangles: mesh.indices.length / 3,
    modelBytes: model.length,
    packageBytes: written.length,
    nativeDeflate: typeof CompressionStream === 'function',
    native: { median: median(native), samples: native },
    script: { median: median(script), samples: script },
  };
};
