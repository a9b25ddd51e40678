/**
 * Whole builds through the generation pipeline: every template at draft,
 * standard and fine (build time, triangles and the share of the time the
 * kernel spends in booleans), eight markings in sequence, and the worst
 * cases of the bodies, lattices and seams. Builds slower than the 2 s the
 * user should wait are broken down by step.
 *
 * With the output folder of `npm run bench -- <folder>`, each template's
 * export mesh at its own quality is also written there as <template>.stl
 * and <template>.3mf.
 */
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Manifold } from 'manifold-3d';
import { createCustomBand, createMarking, type Marking } from '../web/model/markings';
import { defaultParameters, type DesignParameters, type MeshQuality } from '../web/model/parameters';
import { applyTemplate, findTemplate, templateCatalog } from '../web/model/templates';
import { writeStl } from '../web/export/stl';
import { write3mf } from '../web/export/three-mf';
import { loadMeshKernel, type MeshKernel } from '../worker/kernel';
import { generateDesign, type BuildStep } from '../worker/pipeline';
import type { GenerationResult } from '../worker/protocol';
import { registerBench, type BenchRecorder } from './harness';

const qualities: MeshQuality[] = ['draft', 'standard', 'fine'];

/** The time a user should wait for a build at most. */
const budgetMs = 2000;

/** Builds slower than this are measured once; faster ones three times. */
const slowBuildMs = 3000;

type BooleanName = 'add' | 'subtract' | 'intersect';
type BatchName = 'union' | 'compose' | 'difference' | 'intersection';

/**
 * Times every kernel boolean while active. The kernel defers booleans
 * until a result is asked for, so each one is evaluated at once here and
 * its whole cost counted; builds measured this way run a little slower
 * than plain ones (batched unions are no longer merged across steps).
 */
class BooleanClock {
  total = 0;
  private readonly restore: (() => void)[] = [];

  constructor(kernel: MeshKernel) {
    // Solids come from the kernel's own class, not from the wrapper the module exports.
    const probe = kernel.Manifold.sphere(1, 4);
    const proto = Object.getPrototypeOf(probe) as Record<BooleanName, (...args: unknown[]) => Manifold>;
    probe.delete();
    const statics = kernel.Manifold as unknown as Record<BatchName, (...args: unknown[]) => Manifold>;
    const wrap = <K extends string>(owner: Record<K, (...args: unknown[]) => Manifold>, name: K) => {
      const original = owner[name];
      const clock = this;
      owner[name] = function (this: unknown, ...args: unknown[]) {
        const start = performance.now();
        const result = original.apply(this, args);
        result.status();
        clock.total += performance.now() - start;
        return result;
      };
      this.restore.push(() => (owner[name] = original));
    };
    for (const name of ['add', 'subtract', 'intersect'] as const) wrap(proto, name);
    for (const name of ['union', 'compose', 'difference', 'intersection'] as const) wrap(statics, name);
  }

  stop(): void {
    for (const undo of this.restore.splice(0)) undo();
  }
}

interface StepTime {
  step: BuildStep;
  ms: number;
  booleanMs: number;
}

interface Profile {
  buildMs: number;
  booleanMs: number;
  steps: StepTime[];
}

/** One build with its booleans timed and every step evaluated and timed. */
async function profile(kernel: MeshKernel, parameters: DesignParameters): Promise<Profile> {
  const clock = new BooleanClock(kernel);
  const steps: StepTime[] = [];
  let booleansBefore = 0;
  try {
    const result = await generateDesign(parameters, {
      kernel,
      timer: (step, ms) => {
        steps.push({ step, ms, booleanMs: clock.total - booleansBefore });
        booleansBefore = clock.total;
      },
    });
    return { buildMs: result.stats.buildTimeMs, booleanMs: clock.total, steps };
  } finally {
    clock.stop();
  }
}

const seconds = (ms: number) => `${(ms / 1000).toFixed(2)} s`;

function stepLine(steps: readonly StepTime[], buildMs: number): string {
  return steps
    .filter((s) => s.ms >= 0.05 * buildMs)
    .sort((a, b) => b.ms - a.ms)
    .map((s) => `${s.step} ${seconds(s.ms)}${s.booleanMs >= 10 ? ` (booleans ${seconds(s.booleanMs)})` : ''}`)
    .join(', ');
}

/**
 * Records the build time of a design (median of its `buildTimeMs`), notes
 * its triangles and boolean share, and breaks slow builds down by step.
 */
async function measureDesign(
  bench: BenchRecorder,
  kernel: MeshKernel,
  label: string,
  parameters: DesignParameters,
): Promise<{ result: GenerationResult; median: number }> {
  const samples: number[] = [];
  let result = await generateDesign(parameters, { kernel });
  samples.push(result.stats.buildTimeMs);
  if (result.stats.buildTimeMs < slowBuildMs) {
    for (let i = 0; i < 2; i++) {
      result = await generateDesign(parameters, { kernel });
      samples.push(result.stats.buildTimeMs);
    }
  }
  const median = bench.record(label, samples);
  const profiled = await profile(kernel, parameters);
  const share = profiled.buildMs > 0 ? (100 * profiled.booleanMs) / profiled.buildMs : 0;
  bench.note(
    `${label}: ${result.stats.triangles.toLocaleString('en')} triangles, booleans ${share.toFixed(0)} % of a profiled build of ${seconds(profiled.buildMs)}` +
      (median > budgetMs ? `; over ${seconds(budgetMs)}: ${stepLine(profiled.steps, profiled.buildMs)}` : ''),
  );
  return { result, median };
}

function marking(overrides: Partial<Marking>): Marking {
  return { ...createMarking('text'), ...overrides };
}

/** Eight markings round the ball, alternating raised and engraved, above and below the equator. */
const eightSurfaceMarkings: Marking[] = Array.from({ length: 8 }, (_, k) =>
  marking({
    text: `BRIVEL ${k + 1}`,
    size: 24,
    operation: k % 2 ? 'engraved' : 'raised',
    position: (k * 100) / 8,
    latitude: k % 2 ? -25 : 25,
  }),
);

const eightBandMarkings: Marking[] = Array.from({ length: 8 }, (_, k) =>
  marking({
    text: `BAND ${k + 1}`,
    size: 18,
    placement: 'band',
    operation: k % 2 ? 'engraved' : 'raised',
    position: (k * 100) / 8,
  }),
);

/** Eight broad plates: on a thick perforated wall each one fills the holes through it. */
const eightLargeSurfaceMarkings: Marking[] = eightSurfaceMarkings.map((entry) => ({ ...entry, size: 40, framePadding: 12, frameHeight: 2 }));

function design(overrides: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, quality: 'standard', ...overrides };
}

const thickPerforatedShell = design({ mode: 'perforated', pattern: 'spikes', seamPattern: 'none', diameter: 64, wallThickness: 7.2, featureWidth: 1.6, density: 2 });

/** Pairs of the same ball without and with eight markings. */
const sequenceCases: [string, DesignParameters, Marking[]][] = [
  ['solid ball', design({ mode: 'solid', pattern: 'none', seamPattern: 'none' }), eightSurfaceMarkings],
  [
    'tennis shell',
    design({ mode: 'shell', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised', seamWidth: 5, seamDepth: 0.6 }),
    eightBandMarkings,
  ],
  ['64 mm perforated shell, 7.2 mm wall, draft', { ...thickPerforatedShell, quality: 'draft' }, eightLargeSurfaceMarkings],
  ['64 mm perforated shell, 7.2 mm wall', thickPerforatedShell, eightLargeSurfaceMarkings],
];

const worstCases: [string, DesignParameters][] = [
  ['hexagon lattice f8 standard', design({ mode: 'lattice', pattern: 'hexagons', cellFrequency: 8 })],
  ['triangle lattice f8 standard', design({ mode: 'lattice', pattern: 'triangles', cellFrequency: 8 })],
  ['perforated 642 holes fine', design({ mode: 'perforated', pattern: 'dots', density: 3, quality: 'fine' })],
  ['raised triangle cells f8 standard', design({ mode: 'solid', pattern: 'triangles', effect: 'raised', cellFrequency: 8 })],
  ['hexagon network shell f8 standard', design({ mode: 'perforated', pattern: 'hexagons', cellFrequency: 8 })],
  [
    'volleyball rounded seams standard',
    design({ mode: 'solid', pattern: 'none', seamPattern: 'volleyball', seamOperation: 'raised', seamProfile: 'rounded', seamWidth: 4.2 }),
  ],
  [
    'eight custom bands standard',
    design({
      mode: 'solid',
      pattern: 'none',
      seamPattern: 'custom',
      seamOperation: 'raised',
      customBands: Array.from({ length: 8 }, (_, k) => createCustomBand(k)),
    }),
  ],
  [
    '96 baseball stitches standard',
    design({ mode: 'solid', pattern: 'none', seamPattern: 'baseball', seamOperation: 'raised', seamWidth: 5, baseballStitchDensity: 96 }),
  ],
  // Twice as long as its seam piece: shrunk onto the piece rather than pressed onto its end.
  [
    'a 30 mm band marking on football seams standard',
    design({
      mode: 'solid',
      pattern: 'none',
      seamPattern: 'football',
      seamOperation: 'raised',
      markings: [marking({ text: 'MATT', size: 30, placement: 'band', operation: 'raised', position: 50 })],
    }),
  ],
];

/** Edges of a template's own controls, each against the template's build at the same quality. */
const templateEdges: [string, DesignParameters, string][] = [
  [
    'hexagon lattice f8 struts 10 mm on 72 mm draft',
    { ...applyTemplate(findTemplate('creative'), defaultParameters.ballColor), mode: 'lattice', pattern: 'hexagons', cellFrequency: 8, featureWidth: 10, quality: 'draft' },
    'creative draft',
  ],
  [
    'golf shell with an 8 mm wall standard',
    { ...applyTemplate(findTemplate('golf'), defaultParameters.ballColor), wallThickness: 8, quality: 'standard' },
    'golf standard',
  ],
];

registerBench({
  name: 'pipeline',
  async run(bench) {
    const kernel = await loadMeshKernel();
    const folder = process.argv[2] ? resolve(process.argv[2]) : null;
    if (folder) await mkdir(folder, { recursive: true });

    for (const template of templateCatalog) {
      const opened = applyTemplate(template, defaultParameters.ballColor);
      for (const quality of qualities) {
        const { result } = await measureDesign(bench, kernel, `${template.id} ${quality}`, { ...opened, quality });
        if (folder && quality === opened.quality) {
          await writeFile(join(folder, `${template.id}.stl`), writeStl(result));
          await writeFile(join(folder, `${template.id}.3mf`), write3mf(result));
        }
      }
    }
    if (folder) bench.note(`template meshes written to ${folder}`);

    for (const [label, parameters, markings] of sequenceCases) {
      const plain = await measureDesign(bench, kernel, `${label}, no markings`, parameters);
      const marked = await measureDesign(bench, kernel, `${label}, 8 ${markings[0].placement} markings`, { ...parameters, markings });
      const added = marked.median - plain.median;
      bench.note(`${label}: eight ${markings[0].placement} markings add ${seconds(added)}, ${seconds(added / 8)} each`);
    }

    for (const [label, parameters] of worstCases) await measureDesign(bench, kernel, label, parameters);

    for (const [label, parameters, template] of templateEdges) {
      await measureDesign(bench, kernel, label, parameters);
      bench.compare(label, template);
    }
  },
});
