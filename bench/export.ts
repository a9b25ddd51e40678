/**
 * Export writers: STL and 3MF write time and file size for kernel meshes of
 * about 100k, 500k and 1M triangles, each next to a plain copy of the same
 * number of bytes, so the writers' own cost shows as a ratio. The 3MF rows
 * are split into the model text and its zip container (Deflate level 6).
 * The package is written both ways: Deflate in script (`write3mf`) and by
 * the platform's zlib (`write3mfAsync`, what an export in the page uses).
 * Node's CompressionStream is slower than the web view's; bench/webview-3mf.sh
 * times the same writer in the desktop web view.
 */
import { zipSync } from 'fflate';
import type { GenerationResult } from '../worker/protocol';
import { loadMeshKernel } from '../worker/kernel';
import { writeStl } from '../web/export/stl';
import { modelBytes, write3mf, write3mfAsync } from '../web/export/three-mf';
import { registerBench } from './harness';

type ExportMesh = Pick<GenerationResult, 'positions' | 'indices' | 'triangleMaterials' | 'colorMode' | 'color' | 'detailColor' | 'markingColor'>;

/** A kernel sphere of radius 36 with every seventh triangle a detail and every thirteenth a marking. */
async function sphereMesh(segments: number): Promise<ExportMesh> {
  const kernel = await loadMeshKernel();
  const sphere = kernel.Manifold.sphere(36, segments);
  const mesh = sphere.getMesh();
  sphere.delete();
  const triangles = mesh.triVerts.length / 3;
  const triangleMaterials = new Uint8Array(triangles);
  for (let t = 0; t < triangles; t++) triangleMaterials[t] = t % 13 === 0 ? 2 : t % 7 === 0 ? 1 : 0;
  return {
    positions: mesh.vertProperties,
    indices: mesh.triVerts,
    triangleMaterials,
    colorMode: 'multi',
    color: '#7fa84f',
    detailColor: '#f2f1ea',
    markingColor: '#20231f',
  };
}

/** A plain copy of `size` bytes, the floor for writing a file of that size. */
function copyBody(size: number): () => void {
  const source = new Uint8Array(size).fill(7);
  return () => {
    const target = new Uint8Array(size);
    target.set(source);
  };
}

const megabytes = (bytes: number) => `${(bytes / 1e6).toFixed(2)} MB`;

registerBench({
  name: 'export',
  async run(bench) {
    for (const [label, segments, runs, stl] of [
      ['100k', 448, 5, true],
      ['500k', 1000, 3, false],
      ['1M', 1416, 3, true],
    ] as const) {
      const mesh = await sphereMesh(segments);
      const triangles = mesh.indices.length / 3;
      let stlSize = 0;
      let packageSize = 0;
      let model: Uint8Array = new Uint8Array(0);
      if (stl) {
        await bench.time(`stl ${label} write`, () => void (stlSize = writeStl(mesh).length), runs);
        await bench.time(`stl ${label} plain copy of its bytes`, copyBody(stlSize), runs);
        bench.compare(`stl ${label} write`, `stl ${label} plain copy of its bytes`);
      }
      await bench.time(`3mf ${label} write`, () => void (packageSize = write3mf(mesh).length), runs);
      await bench.time(`3mf ${label} write, native Deflate`, async () => void (await write3mfAsync(mesh)), runs);
      bench.compare(`3mf ${label} write, native Deflate`, `3mf ${label} write`);
      await bench.time(`3mf ${label} plain copy of its bytes`, copyBody(packageSize), runs);
      bench.compare(`3mf ${label} write`, `3mf ${label} plain copy of its bytes`);
      await bench.time(`3mf ${label} model text`, () => void (model = modelBytes(mesh)), runs);
      await bench.time(`3mf ${label} zip of the text (level 6)`, () => void zipSync({ m: model }, { level: 6 }), runs);
      await bench.time(`3mf ${label} plain copy of the text`, copyBody(model.length), runs);
      bench.compare(`3mf ${label} model text`, `3mf ${label} plain copy of the text`);
      bench.note(
        `${label}: ${triangles} triangles; ${stl ? `STL ${megabytes(stlSize)}, ` : ''}3MF ${megabytes(packageSize)} (model text ${megabytes(model.length)})`,
      );
    }
  },
});
