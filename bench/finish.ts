/**
 * Finishing a dense solid (a sphere with a few hundred creased pits) at
 * about 100k and 500k triangles, stage by stage, against the kernel's own
 * normals pass; and the kernel load in a fresh worker thread.
 */
import { Worker } from 'node:worker_threads';
import type { Manifold } from 'manifold-3d';
import { loadMeshKernel, type MeshKernel } from '../worker/kernel';
import { finishMesh, previewSharpAngle, type FinishStage } from '../worker/finish';
import { MaterialRegistry, tagMaterial } from '../worker/materials';
import { defaultParameters } from '../web/model/parameters';
import { chain, placeAlong, subtractSolid, unionAll } from '../worker/solids';
import { registerBench } from './harness';

const runs = 5;

/** A ball of radius 36 with `pits` cylindrical pits spread evenly over it. */
export function pittedBall(kernel: MeshKernel, sphereSegments: number, pits: number): Manifold {
  const radius = 36;
  const registry = new MaterialRegistry();
  const golden = Math.PI * (3 - Math.sqrt(5));
  const cutters: Manifold[] = [];
  for (let i = 0; i < pits; i++) {
    const y = 1 - (2 * (i + 0.5)) / pits;
    const r = Math.sqrt(1 - y * y);
    const direction = [Math.cos(golden * i) * r, y, Math.sin(golden * i) * r];
    const placement = placeAlong(direction, direction.map((v) => v * radius));
    cutters.push(chain(kernel.Manifold.cylinder(6, 2.2, 2.2, 24, true), (s) => s.transform(placement)));
  }
  const body = tagMaterial(kernel.Manifold.sphere(radius, sphereSegments), registry, 'body');
  const pitted = subtractSolid(body, tagMaterial(unionAll(kernel, cutters), registry, 'detail'));
  pitted.status();
  return pitted;
}

function kernelLoadSample(): Promise<number> {
  const entry = new URL('./kernel-load-child.ts', import.meta.url).href;
  const worker = new Worker(new URL('../worker/testing/ts-worker.mjs', import.meta.url), { workerData: { entry } });
  return new Promise<number>((resolve, reject) => {
    worker.once('message', (ms: number) => resolve(ms));
    worker.once('error', reject);
  }).finally(() => worker.terminate());
}

registerBench({
  name: 'finishing',
  async run(bench) {
    const loads: number[] = [];
    for (let i = 0; i < runs; i++) loads.push(await kernelLoadSample());
    bench.record('kernel load (fresh worker thread)', loads);

    const kernel = await loadMeshKernel();
    for (const [label, segments, pits] of [
      ['100k', 420, 250],
      ['500k', 1040, 300],
    ] as const) {
      const source = pittedBall(kernel, segments, pits);
      bench.note(`${label}: ${source.numTri()} triangles, ${pits} pits`);
      const stages = new Map<FinishStage, number[]>();
      const totals: number[] = [];
      const registry = new MaterialRegistry();
      for (let i = 0; i < runs; i++) {
        const copy = source.translate([0, 0, 0]);
        const start = performance.now();
        finishMesh(copy, defaultParameters, registry, start, undefined, (stage, ms) => {
          stages.set(stage, [...(stages.get(stage) ?? []), ms]);
        });
        totals.push(performance.now() - start);
      }
      for (const [stage, samples] of stages) bench.record(`${label} ${stage}`, samples);
      bench.record(`${label} finishMesh total`, totals);
      await bench.time(
        `${label} kernel normals (reference)`,
        () => {
          const withNormals = source.calculateNormals(0, previewSharpAngle);
          withNormals.getMesh(0);
          withNormals.delete();
        },
        label === '500k' ? 1 : runs,
      );
      bench.compare(`${label} previewMesh`, `${label} kernel normals (reference)`);
      source.delete();
    }
  },
});
