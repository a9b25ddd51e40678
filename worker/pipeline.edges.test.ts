// Designs at the edges of the sliders' ranges, built at draft as a user would reach them: each one
// either comes back as one closed part at the size asked, whose STL a reader welds closed, or is
// refused with one of the studio's sentences.
import { beforeAll, describe, expect, it } from 'vitest';
import { writeStl } from '../web/export/stl';
import { createCustomBand } from '../web/model/markings';
import { normalizeParameters } from '../web/model/normalize';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { applyTemplate, findTemplate, type TemplateId } from '../web/model/templates';
import { warningTexts } from './finish';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { generateDesign } from './pipeline';
import type { GenerationResult } from './protocol';
import { readStlCorners, weldCheck } from './testing/weld-check';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

/** What a record must give: a closed ball of its asked size, or this refusal. */
type Outcome = { closed: true } | { refused: string };

interface EdgeCase {
  name: string;
  /** The template the record starts from; the plain default record when absent. */
  template?: TemplateId;
  changes: Partial<DesignParameters>;
  outcome: Outcome;
}

/**
 * The ball's size as its reader measures it: twice the farthest corner from
 * the box's centre, so that a ball scaled up under grooves that cover the
 * box's axis points shows as too large.
 */
function outerDiameter(positions: ArrayLike<number>): number {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i < positions.length; i++) {
    min[i % 3] = Math.min(min[i % 3], positions[i]);
    max[i % 3] = Math.max(max[i % 3], positions[i]);
  }
  const c = [0, 1, 2].map((k) => (min[k] + max[k]) / 2);
  let far = 0;
  for (let i = 0; i < positions.length; i += 3) {
    far = Math.max(far, Math.hypot(positions[i] - c[0], positions[i + 1] - c[1], positions[i + 2] - c[2]));
  }
  return 2 * far;
}

function expectClosedAtSize(parameters: DesignParameters, result: GenerationResult): void {
  const corners = readStlCorners(writeStl(result));
  expect(weldCheck(corners.positions, corners.indices)).toMatchObject({
    degenerateTriangles: 0,
    openEdges: 0,
    pinchedEdges: 0,
    misorientedEdges: 0,
  });
  expect(result.stats).toMatchObject({ watertight: true, components: 1 });
  expect(result.stats.warnings).not.toContain(warningTexts.touching);
  if (parameters.designKind === 'ball' && !parameters.keychainEnabled) {
    // A rugby ball's long axis is its asked size, as a round ball's diameter is.
    expect(outerDiameter(result.positions)).toBeCloseTo(parameters.diameter, 0);
  }
}

function recordOf({ template, changes }: EdgeCase): DesignParameters {
  const start = template ? applyTemplate(findTemplate(template), defaultParameters.ballColor) : defaultParameters;
  return normalizeParameters({ ...start, ...changes, quality: 'draft' });
}

const cases: EdgeCase[] = [
  { name: 'the default design', changes: {}, outcome: { closed: true } },
  { name: 'a plain solid ball at the smallest diameter', changes: { mode: 'solid', pattern: 'none', diameter: 20 }, outcome: { closed: true } },
  // Surfaces that touch along an edge or closer than the 32-bit rounding: the file must still weld closed.
  ...([0, 95] as const).map((seamCurvature) => ({
    name: `the creative lattice with raised basketball seams 20 mm wide at curvature ${seamCurvature}`,
    template: 'creative' as const,
    changes: { seamPattern: 'basketball', seamOperation: 'raised', seamWidth: 20, seamCurvature } as const,
    outcome: { closed: true } as const,
  })),
  {
    name: 'a solid dotted ball with one grooved custom band 28.5 mm wide',
    changes: { mode: 'solid', pattern: 'dots', seamPattern: 'custom', seamOperation: 'grooved', seamWidth: 28.5, customBands: [createCustomBand(0)] },
    outcome: { closed: true },
  },
  {
    name: 'a solid ball with raised football seams 20 mm wide',
    changes: { mode: 'solid', pattern: 'none', seamPattern: 'football', seamOperation: 'raised', seamWidth: 20 },
    outcome: { closed: true },
  },
  {
    name: 'a lattice of triangles at frequency 6 on a 74 mm ball',
    changes: { mode: 'lattice', pattern: 'triangles', cellFrequency: 6, diameter: 74 },
    outcome: { closed: true },
  },
  { name: 'the rugby template with its bands 28.8 mm wide', template: 'rugby', changes: { seamWidth: 28.8 }, outcome: { closed: true } },
];

describe('designs at the edges of the ranges, at draft', () => {
  it.each(cases.map((c) => [c.name, c] as const))('%s', async (_, edge) => {
    const parameters = recordOf(edge);
    const built = generateDesign(parameters, { kernel });
    if ('refused' in edge.outcome) {
      await expect(built).rejects.toThrow(edge.outcome.refused);
      return;
    }
    expectClosedAtSize(parameters, await built);
  });
});
