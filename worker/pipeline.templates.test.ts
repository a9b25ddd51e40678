// Every catalogue template built at draft quality, as a new design opened from the picker.
import { beforeAll, describe, expect, it } from 'vitest';
import { applyTemplate, templateCatalog } from '../web/model/templates';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { generateDesign } from './pipeline';
import { builtBallSize } from './testing/ball-size';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

describe.each(templateCatalog.map((template) => [template.id, template] as const))('the %s template', (_, template) => {
  it('builds one closed piece with its materials', async () => {
    const parameters = { ...applyTemplate(template, '#7fa84f'), quality: 'draft' as const };
    const result = await generateDesign(parameters, { kernel });
    expect(result.stats).toMatchObject({ watertight: true, components: 1, nonManifoldEdges: 0 });
    const materials = new Set(result.triangleMaterials);
    if (parameters.designKind === 'stand') {
      expect(result.exportUpAxis).toBe('y');
      expect(materials).toEqual(new Set([0, 2]));
      return;
    }
    expect(result).not.toHaveProperty('exportUpAxis');
    // Seam bands are detail; a football shell is made of its seams and has none of its own.
    const footballShell = parameters.mode === 'perforated' && parameters.seamPattern === 'football';
    const banded = parameters.seamPattern !== 'none' && !footballShell;
    expect(materials).toEqual(new Set(banded ? [0, 1] : [0]));
    const stretch = parameters.shape === 'rugby' ? parameters.rugbyAspectRatio : 1;
    expect(builtBallSize(result.positions, { diameter: parameters.diameter, stretch })).toBeCloseTo(parameters.diameter, 3);
    const solidSphere = (Math.PI * parameters.diameter ** 3) / 6;
    if (parameters.mode === 'solid') expect(result.stats.volume).toBeGreaterThan(0.7 * solidSphere);
    // Hollow balls keep their cavity.
    else expect(result.stats.volume).toBeLessThan(0.3 * solidSphere);
  });
});
