/**
 * What making the export mesh weld cleanly costs on the densest designs:
 * the weld step of finishing (join corners at one 32-bit position, drop
 * what that leaves without area) against the kernel's `simplify` with a
 * tolerance of 1e-5 mm on the same finished solid, which also cuts
 * triangles but leaves some area-less ones. Also the part selection of
 * finishing on the triangle lattice, whose frequency 2 carries a speck.
 */
import { applyTemplate, findTemplate } from '../web/model/templates';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { loadMeshKernel } from '../worker/kernel';
import { generateDesign } from '../worker/pipeline';
import { weldExportMesh } from '../worker/export-weld';
import { solidFromMesh } from '../worker/solids';
import { registerBench } from './harness';

const lattice = (pattern: 'hexagons' | 'triangles', cellFrequency: number): DesignParameters => ({
  ...defaultParameters,
  mode: 'lattice',
  pattern,
  cellFrequency,
  seamPattern: 'none',
  markings: [],
  quality: 'standard',
});

const designs: [string, DesignParameters][] = [
  ['rugby standard', { ...applyTemplate(findTemplate('rugby'), '#7fa84f'), quality: 'standard' }],
  ['creative standard', { ...applyTemplate(findTemplate('creative'), '#7fa84f'), quality: 'standard' }],
  ['golf fine', { ...applyTemplate(findTemplate('golf'), '#7fa84f'), quality: 'fine' }],
  ['hexagon lattice f8 standard', lattice('hexagons', 8)],
  // Wide bands crossing over a lattice: surfaces that touch, moved apart by the weld.
  [
    'creative, raised basketball seams 20 mm wide, draft',
    { ...applyTemplate(findTemplate('creative'), '#7fa84f'), seamPattern: 'basketball', seamOperation: 'raised', seamWidth: 20, seamCurvature: 0, quality: 'draft' },
  ],
];

registerBench({
  name: 'export weld',
  async run(bench) {
    const kernel = await loadMeshKernel();
    for (const [label, parameters] of designs) {
      const stages = new Map<string, number>();
      const result = await generateDesign(parameters, { kernel, timer: (step, ms) => stages.set(step, ms) });
      bench.record(`${label}: finishing weld step`, [stages.get('finish weld') ?? 0]);
      bench.record(`${label}: whole finishing`, [
        [...stages].filter(([step]) => step.startsWith('finish')).reduce((sum, [, ms]) => sum + ms, 0),
      ]);
      // The finished solid again, from its export mesh, to be simplified as a probe did.
      const solid = solidFromMesh(kernel, { vertProperties: result.positions, triVerts: result.indices });
      let simplifiedTriangles = 0;
      await bench.time(
        `${label}: kernel simplify(1e-5)`,
        () => {
          const simplified = solid.simplify(1e-5);
          simplifiedTriangles = simplified.numTri();
          simplified.delete();
        },
        3,
      );
      await bench.time(`${label}: weld pass on the export mesh`, () => void weldExportMesh(result.positions, result.indices), 3);
      solid.delete();
      bench.note(
        `${label}: ${result.stats.triangles.toLocaleString('en')} triangles, ${simplifiedTriangles.toLocaleString('en')} after simplify; build ${(result.stats.buildTimeMs / 1000).toFixed(2)} s`,
      );
    }

    for (const frequency of [2, 3, 4]) {
      const label = `triangle lattice f${frequency} standard`;
      const samples: number[] = [];
      const parts: number[] = [];
      for (let i = 0; i < 3; i++) {
        const result = await generateDesign(lattice('triangles', frequency), {
          kernel,
          timer: (step, ms) => step === 'finish components' && parts.push(ms),
        });
        samples.push(result.stats.buildTimeMs);
      }
      bench.record(`${label}: build`, samples);
      bench.record(`${label}: finishing part selection`, parts);
    }
  },
});
