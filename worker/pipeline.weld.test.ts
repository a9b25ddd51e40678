// The export mesh as a reader of the STL file sees it: corners welded by their 32-bit position.
import { beforeAll, describe, expect, it } from 'vitest';
import { writeStl } from '../web/export/stl';
import { createCustomBand, createMarking } from '../web/model/markings';
import {
  bodyModes,
  defaultParameters,
  seamPatterns,
  standBaseShapes,
  surfacePatterns,
  type DesignParameters,
  type MeshQuality,
} from '../web/model/parameters';
import { applyTemplate, findTemplate, templateCatalog } from '../web/model/templates';
import { warningTexts } from './finish';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { generateDesign } from './pipeline';
import type { GenerationResult } from './protocol';
import { readStlCorners, weldCheck, type WeldReport } from './testing/weld-check';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

const clean = { degenerateTriangles: 0, openEdges: 0, pinchedEdges: 0, misorientedEdges: 0, pinchedVertices: 0, flatTriangles: 0 };

/** Welds the export mesh, or the corners its STL file holds, and expects a clean closed surface. */
function expectWelded(result: GenerationResult, { fromFile = false } = {}): WeldReport {
  const mesh = fromFile ? readStlCorners(writeStl(result)) : result;
  const report = weldCheck(mesh.positions, mesh.indices);
  expect(report).toMatchObject(clean);
  // Every vertex of the export mesh is a position of its own.
  expect(report.vertices).toBe(result.positions.length / 3);
  expect(result.stats.warnings).not.toContain(warningTexts.touching);
  expect(result.stats).toMatchObject({ watertight: true, components: 1 });
  return report;
}

describe.each(['draft', 'standard'] as MeshQuality[])('templates at %s quality', (quality) => {
  it.each(templateCatalog.map((template) => [template.id]))('%s welds cleanly, in the mesh and in its STL file', async (id) => {
    const result = await generateDesign({ ...applyTemplate(findTemplate(id), '#7fa84f'), quality }, { kernel });
    expect(expectWelded(result, { fromFile: true }).triangles).toBe(result.indices.length / 3);
  });
});

// Every mode with every pattern, every pattern with every seam pattern and every mode with every
// seam pattern, each seam pattern both raised and grooved: 42 small balls instead of all 288.
const matrix = [
  ...surfacePatterns.flatMap((pattern, p) =>
    seamPatterns.map((seamPattern, s) => {
      let mode = bodyModes[(p + s) % bodyModes.length];
      if (mode === 'lattice' && (pattern === 'dots' || pattern === 'spikes')) mode = 'shell';
      return { mode, pattern, seamPattern, seamOperation: (p + s) % 2 === 0 ? 'raised' : 'grooved' } as const;
    }),
  ),
  // The two lattice rows that a lattice with dots or spikes would have taken.
  { mode: 'lattice', pattern: 'hexagons', seamPattern: 'none', seamOperation: 'raised' },
  { mode: 'lattice', pattern: 'triangles', seamPattern: 'basketball', seamOperation: 'grooved' },
] as const;

describe('the body matrix at draft quality', () => {
  it.each(matrix.map((row) => [`${row.mode} ${row.pattern} ${row.seamPattern} ${row.seamOperation}`, row]))(
    '%s welds cleanly',
    async (_, row) => {
      const parameters: DesignParameters = {
        ...defaultParameters,
        diameter: 40,
        cellFrequency: 2,
        density: 1,
        quality: 'draft',
        markings: [],
        customBands: [createCustomBand(0), createCustomBand(1)],
        ...row,
      };
      expectWelded(await generateDesign(parameters, { kernel }));
    },
  );

  it.each([
    ['raised text on a band, engraved logo on the surface', 'raised', 'engraved'],
    ['engraved text on a band, raised logo on the surface', 'engraved', 'raised'],
  ] as const)('%s weld cleanly', async (_, textOperation, logoOperation) => {
    // Bitmap letters and a mask whose cells meet at corners.
    const mask = ['1010', '0101', '1010', '0111'].join('/');
    const parameters: DesignParameters = {
      ...defaultParameters,
      diameter: 40,
      quality: 'draft',
      mode: 'shell',
      pattern: 'none',
      seamPattern: 'tennis',
      seamOperation: 'raised',
      markings: [
        { ...createMarking('text'), text: 'SXK', size: 12, placement: 'band', position: 50, operation: textOperation },
        { ...createMarking('logo'), logoMask: mask, size: 8, placement: 'surface', position: 20, latitude: 30, operation: logoOperation },
      ],
    };
    expectWelded(await generateDesign(parameters, { kernel }));
  });
});

describe('stands at draft quality', () => {
  const stand = applyTemplate(findTemplate('stand'), '#7fa84f');
  it.each(
    standBaseShapes.flatMap((standBaseShape) =>
      (['raised', 'engraved'] as const).flatMap((standTextOperation) =>
        ['STAND', ''].map((standText) => [`${standBaseShape} base, ${standTextOperation} label "${standText}"`, { standBaseShape, standTextOperation, standText }] as const),
      ),
    ),
  )('%s welds cleanly', async (_, changes) => {
    expectWelded(await generateDesign({ ...stand, quality: 'draft', ...changes }, { kernel }));
  });
});
