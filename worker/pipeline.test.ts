import { beforeAll, describe, expect, it } from 'vitest';
import { createCustomBand, createMarking, type Marking } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { loadMeshKernel, type MeshKernel } from './kernel';
import {
  ballRadii,
  generateDesign,
  handleGenerationRequest,
  latticePatternMessage,
  sizeProblem,
  type BuildStep,
} from './pipeline';
import type { GenerationResult } from './protocol';
import { holesTooLargeMessage } from './perforated-shell';
import { builtBallSize } from './testing/ball-size';
import { noGeometryMessage, separatedPiecesMessage } from './finish';
import { socketTooWideMessage } from './stand';
import { serveGenerationRequests, type RequestPort } from './worker';
import type { GenerationReply } from './protocol';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

/** A small, quick ball: draft quality, coarse cells and few holes. */
function ball(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return {
    ...defaultParameters,
    diameter: 40,
    cellFrequency: 2,
    density: 1,
    quality: 'draft',
    seamPattern: 'none',
    markings: [],
    ...overrides,
  };
}

function marking(overrides: Partial<Marking> = {}): Marking {
  return { ...createMarking('text'), text: 'AB', size: 10, position: 50, latitude: 0, ...overrides };
}

async function build(parameters: DesignParameters): Promise<{ result: GenerationResult; steps: BuildStep[] }> {
  const steps: BuildStep[] = [];
  const result = await generateDesign(parameters, { kernel, timer: (step) => steps.push(step) });
  return { result, steps: steps.filter((step) => !step.startsWith('finish')) };
}

const sphereVolume = (diameter: number) => (Math.PI * diameter ** 3) / 6;

describe('ballRadii', () => {
  it.each([
    ['a plain solid ball', {}, { body: 20, band: 20 - 0.9 }],
    ['a raised relief on a solid ball', { mode: 'solid', pattern: 'dots', effect: 'raised', featureHeight: 1.4 }, { body: 18.6 }],
    ['a raised relief on a shell', { mode: 'shell', pattern: 'hexagons', effect: 'raised', featureHeight: 1.4 }, { body: 18.6 }],
    ['a grooved relief', { mode: 'solid', pattern: 'dots', effect: 'grooved', featureHeight: 1.4 }, { body: 20 }],
    ['a perforated ball', { mode: 'perforated', pattern: 'dots', effect: 'raised', featureHeight: 1.4 }, { body: 20 }],
    ['raised seams with a larger relief', { mode: 'solid', pattern: 'dots', effect: 'raised', featureHeight: 1.4, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.9 }, { body: 18.6, band: 20 }],
    ['raised seams with a smaller relief', { mode: 'solid', pattern: 'dots', effect: 'raised', featureHeight: 0.5, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.9 }, { body: 19.1, band: 20 }],
    ['custom seams without bands, raised', { mode: 'solid', pattern: 'none', seamPattern: 'custom', customBands: [], seamOperation: 'raised', seamDepth: 0.9 }, { body: 19.1 }],
    ['grooved seams', { mode: 'shell', pattern: 'none', seamPattern: 'tennis', seamOperation: 'grooved', seamDepth: 0.9 }, { body: 20, band: 19.1 }],
    ['a lattice with raised seams', { mode: 'lattice', featureWidth: 2.4, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 0.9 }, { body: 20, network: 18.8 - 0.9, strut: 1.2, band: 20 }],
    ['a lattice with grooved seams', { mode: 'lattice', featureWidth: 2.4, seamPattern: 'tennis', seamOperation: 'grooved', seamDepth: 0.9 }, { body: 20, network: 18.8, band: 19.1 }],
    ['a lattice with seams inset deeper than half a strut: the band stays on the struts', { mode: 'lattice', featureWidth: 1.1, seamPattern: 'tennis', seamOperation: 'grooved', seamDepth: 1.8 }, { network: 19.45, band: 19.45 }],
    ['a lattice without seams', { mode: 'lattice', featureWidth: 2.4, seamPattern: 'none', seamOperation: 'raised', seamDepth: 0.9 }, { body: 20, network: 18.8 }],
  ] as const)('%s', (_, overrides, expected) => {
    const radii = ballRadii({ ...ball({ mode: 'solid', pattern: 'none' }), ...(overrides as Partial<DesignParameters>) });
    expect(radii.outer).toBe(20);
    for (const [key, value] of Object.entries(expected)) expect(radii[key as keyof typeof radii]).toBeCloseTo(value, 9);
  });
});

describe('generateDesign: body modes, patterns, seams and marking placements', () => {
  // Every row gives a closed mesh of one piece with these materials (0 body, 1 detail, 2 marking),
  // and the same solid as before: its volume in mm³.
  it.each([
    ['solid, no pattern, a raised surface marking', { mode: 'solid', pattern: 'none', markings: [marking({ operation: 'raised' })] }, [0, 1, 2], 29313.7],
    ['solid, raised triangles, raised tennis seams, a raised band marking', { mode: 'solid', pattern: 'triangles', effect: 'raised', seamPattern: 'tennis', seamOperation: 'raised', markings: [marking({ placement: 'band', operation: 'raised' })] }, [0, 1, 2], 28951.1],
    ['shell, grooved hexagons, grooved basketball seams, an engraved band marking', { mode: 'shell', pattern: 'hexagons', effect: 'grooved', seamPattern: 'basketball', seamOperation: 'grooved', markings: [marking({ placement: 'band', operation: 'engraved' })] }, [0, 1], 3684.7],
    ['shell, raised dots, custom seams without bands: the band marking is left out', { mode: 'shell', pattern: 'dots', effect: 'raised', seamPattern: 'custom', customBands: [], seamOperation: 'raised', markings: [marking({ placement: 'band', operation: 'raised' })] }, [0], 7189.6],
    ['shell, custom bands, a raised band marking', { mode: 'shell', pattern: 'none', seamPattern: 'custom', customBands: [createCustomBand(0), createCustomBand(1)], seamOperation: 'raised', markings: [marking({ placement: 'band', bandIndex: 1, operation: 'raised' })] }, [0, 1, 2], 7881.4],
    ['perforated, no pattern, an engraved surface marking', { mode: 'perforated', pattern: 'none', markings: [marking({ operation: 'engraved' })] }, [0, 1, 2], 7738.0],
    // Football bands this wide are built as the shell less the open panels (rib-cells.ts), standing on the inner clipping sphere.
    ['perforated hexagons with football seams: the shell is the seam network', { mode: 'perforated', pattern: 'hexagons', seamPattern: 'football', seamOperation: 'raised', seamDepth: 0.3, seamWidth: 3.4 }, [0], 3769.2],
    // The shell's outside lies seamDepth below R, where raised band markings sit: 0.48 into R does not reach it.
    ['perforated hexagons with football seams: a raised band marking off the shell is lost', { mode: 'perforated', pattern: 'hexagons', seamPattern: 'football', seamOperation: 'raised', seamDepth: 0.9, seamWidth: 3.4, markings: [marking({ placement: 'band', operation: 'raised', size: 6 })] }, [0], 3983.4],
    ['perforated triangles, grooved volleyball seams, a raised surface marking', { mode: 'perforated', pattern: 'triangles', seamPattern: 'volleyball', seamOperation: 'grooved', markings: [marking({ placement: 'surface', operation: 'raised' })] }, [0, 1, 2], 3915.7],
    ['perforated dots, raised baseball seams, an engraved band marking', { mode: 'perforated', pattern: 'dots', seamPattern: 'baseball', seamOperation: 'raised', seamWidth: 3, markings: [marking({ placement: 'band', operation: 'engraved' })] }, [0, 1], 7553.3],
    ['perforated spikes, raised rugby seams, an engraved surface marking', { mode: 'perforated', pattern: 'spikes', seamPattern: 'rugby', seamOperation: 'raised', markings: [marking({ placement: 'surface', operation: 'engraved' })] }, [0, 1, 2], 7398.3],
    ['lattice triangles, a raised surface marking', { mode: 'lattice', pattern: 'triangles', markings: [marking({ operation: 'raised' })] }, [0, 1, 2], 4623.3],
    ['lattice hexagons, grooved football seams, a raised band marking', { mode: 'lattice', pattern: 'hexagons', seamPattern: 'football', seamOperation: 'grooved', markings: [marking({ placement: 'band', operation: 'raised', size: 6 })] }, [0, 1, 2], 5844.9],
    ['lattice without pattern, raised tennis seams, an engraved band marking', { mode: 'lattice', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised', markings: [marking({ placement: 'band', operation: 'engraved' })] }, [0, 1], 6062.9],
    ['solid, no seams, a band marking placed on the surface', { mode: 'solid', pattern: 'none', markings: [marking({ placement: 'band', operation: 'raised' })] }, [0, 1, 2], 29313.7],
    ['solid rugby shape with a keychain loop', { mode: 'solid', pattern: 'none', shape: 'rugby', keychainEnabled: true }, [0], 14408.2],
    // The cell cutters meet under every ridge, but the raised band reaches down past the grooves' floor and holds the ridges on.
    ['solid, hexagons grooved far deeper than their gap, raised tennis seams reaching into the core', { diameter: 70, mode: 'solid', pattern: 'hexagons', effect: 'grooved', cellFrequency: 3, featureWidth: 0.9, featureHeight: 5.3, wallThickness: 7.7, seamPattern: 'tennis', seamOperation: 'raised', seamProfile: 'rounded', seamWidth: 0.7, seamDepth: 3.8 }, [0, 1], 75340.8],
  ] as const)('%s', async (_, overrides, materials, volume) => {
    const parameters = ball(overrides as Partial<DesignParameters>);
    const { result } = await build(parameters);
    expect(result.stats).toMatchObject({ watertight: true, components: 1, nonManifoldEdges: 0 });
    expect(result.stats.volume / volume).toBeCloseTo(1, 4);
    expect([...new Set(result.triangleMaterials)].sort()).toEqual(materials);
    expect(result).not.toHaveProperty('exportUpAxis');
    if (parameters.mode !== 'solid') expect(result.stats.volume).toBeLessThan(0.5 * sphereVolume(parameters.diameter));
    const stretch = parameters.shape === 'rugby' ? parameters.rugbyAspectRatio : 1;
    if (!parameters.keychainEnabled) expect(builtBallSize(result.positions, { diameter: parameters.diameter, stretch })).toBeCloseTo(parameters.diameter, 3);
  });

  it.each([
    ['lattice with dots', { mode: 'lattice', pattern: 'dots' }, latticePatternMessage],
    ['lattice with spikes', { mode: 'lattice', pattern: 'spikes' }, latticePatternMessage],
    ['lattice with dots and struts as thick as the ball: the body comes first', { mode: 'lattice', pattern: 'dots', diameter: 3.6, featureWidth: 3.6 }, 'Strut thickness leaves no printable body.'],
    ['a lattice whose raised bands take the rest of the radius', { mode: 'lattice', pattern: 'triangles', diameter: 20, featureWidth: 4, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 8 }, 'Strut thickness and band height leave no printable body.'],
    ['a lattice under raised bands 100 mm high', { mode: 'lattice', pattern: 'triangles', diameter: 20, seamPattern: 'tennis', seamOperation: 'raised', seamDepth: 100 }, 'Band height leaves no printable body.'],
    ['a raised relief leaving the body of a shell exactly one wall thick', { mode: 'shell', pattern: 'dots', effect: 'raised', diameter: 10, featureHeight: 3.2, wallThickness: 1.8 }, 'Relief height and wall thickness leave no printable body.'],
    ['raised seams eating the body of a shell', { mode: 'shell', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised', diameter: 6, seamDepth: 1.5, wallThickness: 1.5 }, 'Band height and wall thickness leave no printable body.'],
    ['a relief and bands both as high as a shell is thick', { mode: 'shell', pattern: 'spikes', effect: 'raised', featureHeight: 4, seamPattern: 'tennis', seamOperation: 'raised', diameter: 10, seamDepth: 4, wallThickness: 1 }, 'Relief height, band height and wall thickness leave no printable body.'],
    ['a shell wall as thick as the radius', { mode: 'shell', pattern: 'none', diameter: 10, wallThickness: 5 }, 'Wall thickness leaves no printable body.'],
    ['a raised relief reaching the centre of a solid ball', { mode: 'solid', pattern: 'spikes', effect: 'raised', diameter: 10, featureHeight: 5 }, 'Relief height leaves no printable body.'],
    ['raised bands reaching the centre of a solid ball', { mode: 'solid', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised', diameter: 20, seamDepth: 100 }, 'Band height leaves no printable body.'],
  ] as const)('refuses %s', async (_, overrides, sentence) => {
    await expect(generateDesign(ball(overrides as Partial<DesignParameters>), { kernel })).rejects.toThrow(sentence);
  });

  it('answers with the kernel loader’s error before looking at the design', async () => {
    const loader = Promise.reject(new Error('Could not load the geometry kernel (404).'));
    loader.catch(() => {});
    const impossible = ball({ mode: 'lattice', pattern: 'dots', diameter: 1 });
    await expect(generateDesign(impossible, { kernel: loader })).rejects.toThrow('Could not load the geometry kernel (404).');
  });
});

describe('generateDesign: designs that used to come back in pieces', () => {
  const at72 = (overrides: Partial<DesignParameters>) => ball({ diameter: 72, cellFrequency: 3, ...overrides });
  const grooved = (seamPattern: DesignParameters['seamPattern'], seamDepth: number) => ({ seamPattern, seamOperation: 'grooved', seamDepth }) as const;

  // Each comes back whole: one piece at its diameter in every direction, seams included.
  it.each([
    ['a shell with tennis seams grooved 2 mm into a 1.2 mm wall', { mode: 'shell', pattern: 'none', wallThickness: 1.2, ...grooved('tennis', 2) }],
    ['a shell with basketball seams grooved 2.5 mm into a 1.8 mm wall', { mode: 'shell', pattern: 'none', wallThickness: 1.8, ...grooved('basketball', 2.5) }],
    ['perforated dots with volleyball seams grooved 2 mm into a 1.2 mm wall', { mode: 'perforated', pattern: 'dots', wallThickness: 1.2, ...grooved('volleyball', 2) }],
    // The middle of a flat groove that wide lies about w²/8r deeper than its edges.
    ['a 59 mm shell with a flat groove 22.7 wide and 3.7 deep in a 5 mm wall', { diameter: 59, mode: 'shell', pattern: 'none', wallThickness: 5, seamWidth: 22.7, ...grooved('tennis', 3.7) }],
    ['thin lattice triangles with basketball seams inset deeper than the struts', { mode: 'lattice', pattern: 'triangles', featureWidth: 1.1, ...grooved('basketball', 1.8) }],
    ['thin lattice triangles with tennis seams inset deeper than the struts', { mode: 'lattice', pattern: 'triangles', featureWidth: 1.1, ...grooved('tennis', 1.8) }],
    // Grooves cut the 60 dots at the seam junctions off the body: the tips must not size the ball.
    ['a solid ball with raised dots and grooved football seams', { mode: 'solid', pattern: 'dots', effect: 'raised', density: 2, seamWidth: 3, ...grooved('football', 0.9) }],
    // Cell cutters have parallel sides: that deep, neighbouring ones meet under every ridge between the cells.
    ['an 87 mm solid ball with triangle cells grooved 7.7 mm deep behind a 1.3 mm gap', { diameter: 87, mode: 'solid', pattern: 'triangles', effect: 'grooved', featureWidth: 1.3, featureHeight: 7.7 }],
    ['the same cells grooved into the 8 mm wall of a shell', { diameter: 87, mode: 'shell', wallThickness: 8, pattern: 'triangles', effect: 'grooved', featureWidth: 1.3, featureHeight: 7.7 }],
    ['a 33.4 mm solid ball with hexagon cells grooved 1.8 mm behind a 0.6 mm gap, under raised volleyball seams', { diameter: 33.4, mode: 'solid', pattern: 'hexagons', effect: 'grooved', cellFrequency: 2, featureWidth: 0.6, featureHeight: 1.8, seamPattern: 'volleyball', seamOperation: 'raised' }],
  ] as const)('%s', async (_, overrides) => {
    const parameters = at72(overrides as Partial<DesignParameters>);
    const { stats, triangleMaterials, positions } = await generateDesign(parameters, { kernel });
    expect(stats).toMatchObject({ watertight: true, components: 1, nonManifoldEdges: 0 });
    expect(builtBallSize(positions, { diameter: parameters.diameter })).toBeCloseTo(parameters.diameter, 3);
    expect(Math.min(...stats.dimensions)).toBeGreaterThan(0.95 * parameters.diameter);
    expect([...new Set(triangleMaterials)].sort()).toEqual(parameters.seamPattern === 'none' ? [0] : [0, 1]);
    if (parameters.mode !== 'solid') expect(stats.volume).toBeLessThan(0.5 * sphereVolume(parameters.diameter));
  });

  it('refuses a negative strut thickness typed into its box with a sentence naming it', async () => {
    await expect(generateDesign(at72({ mode: 'lattice', pattern: 'triangles', featureWidth: -1 }), { kernel })).rejects.toThrow(
      'Strut thickness must be greater than 0 mm.',
    );
  });
});

describe('sizeProblem', () => {
  const stand = (overrides: Partial<DesignParameters>) => ball({ designKind: 'stand', ...overrides });
  const marked = (fields: Partial<Marking>, overrides: Partial<DesignParameters> = {}) =>
    ball({ markings: [marking({ text: 'ACE', ...fields })], ...overrides });

  /**
   * Each size where the build reads it: the record with the value in place, the label the editor
   * shows there, its unit, what it must at least be (greater than 0, at least 0, or anything) and
   * the largest value built.
   */
  type Field = [name: string, record: (value: number) => DesignParameters, label: string, unit: string, least: 'positive' | 'zero' | 'any', max: number];
  const fields: Field[] = [
    ['diameter', (v) => ball({ diameter: v }), 'Diameter', ' mm', 'positive', 300],
    ['rugby length', (v) => ball({ shape: 'rugby', diameter: v }), 'Length', ' mm', 'positive', 300],
    ['length ratio', (v) => ball({ shape: 'rugby', rugbyAspectRatio: v }), 'Length ratio', '', 'positive', 3],
    ['shell wall', (v) => ball({ mode: 'shell', wallThickness: v }), 'Wall thickness', ' mm', 'positive', 100],
    ['strut thickness', (v) => ball({ mode: 'lattice', pattern: 'none', featureWidth: v }), 'Strut thickness', ' mm', 'positive', 100],
    ['hole diameter of perforations', (v) => ball({ mode: 'perforated', pattern: 'dots', featureWidth: v }), 'Hole diameter', ' mm', 'positive', 100],
    ['cell gap', (v) => ball({ mode: 'solid', pattern: 'hexagons', featureWidth: v }), 'Cell gap', ' mm', 'positive', 100],
    ['relief height', (v) => ball({ mode: 'solid', pattern: 'dots', effect: 'raised', featureHeight: v }), 'Relief height', ' mm', 'positive', 100],
    ['groove depth', (v) => ball({ mode: 'shell', pattern: 'dots', effect: 'grooved', featureHeight: v }), 'Groove depth', ' mm', 'positive', 100],
    // Bands end with their slider: 0.4 of the diameter, from 8 to 36 mm.
    ['band thickness', (v) => ball({ seamPattern: 'volleyball', seamWidth: v }), 'Band thickness', ' mm', 'positive', 16],
    ['band thickness on a 20 mm ball', (v) => ball({ diameter: 20, seamPattern: 'tennis', seamWidth: v }), 'Band thickness', ' mm', 'positive', 8],
    ['band thickness on a 72.5 mm ball', (v) => ball({ diameter: 72.5, seamPattern: 'tennis', seamWidth: v }), 'Band thickness', ' mm', 'positive', 29],
    ['band thickness on a 300 mm ball', (v) => ball({ diameter: 300, seamPattern: 'tennis', seamWidth: v }), 'Band thickness', ' mm', 'positive', 36],
    ['band height', (v) => ball({ seamPattern: 'tennis', seamOperation: 'raised', seamDepth: v }), 'Band height', ' mm', 'positive', 100],
    ['band depth', (v) => ball({ seamPattern: 'tennis', seamOperation: 'grooved', seamDepth: v }), 'Band depth', ' mm', 'positive', 100],
    ['stitch thickness', (v) => ball({ seamPattern: 'baseball', baseballStitchThickness: v }), 'Stitch thickness', ' mm', 'positive', 10],
    ['loop diameter', (v) => ball({ keychainEnabled: true, keychainOuterDiameter: v }), 'Loop diameter', ' mm', 'positive', 100],
    ['loop hole', (v) => ball({ keychainEnabled: true, keychainHoleDiameter: v }), 'Hole diameter', ' mm', 'positive', 100],
    ['loop offset', (v) => ball({ keychainEnabled: true, keychainSurfaceOffset: v }), 'Surface offset', ' mm', 'any', 10],
    ['stand ball diameter', (v) => stand({ standBallDiameter: v }), 'Ball diameter', ' mm', 'positive', 1000],
    ['socket depth', (v) => stand({ standSocketDepth: v }), 'Socket depth', ' mm', 'positive', 500],
    ['fit clearance', (v) => stand({ standClearance: v }), 'Fit clearance', ' mm', 'zero', 50],
    ['round base', (v) => stand({ standBaseSize: v }), 'Base diameter', ' mm', 'positive', 1000],
    ['square base', (v) => stand({ standBaseShape: 'square', standBaseSize: v }), 'Base width', ' mm', 'positive', 1000],
    ['base height', (v) => stand({ standHeight: v }), 'Base height', ' mm', 'positive', 500],
    ['label size', (v) => stand({ standTextSize: v }), 'Text size', ' mm', 'positive', 1000],
    ['label engraving', (v) => stand({ standTextDepth: v }), 'Engraving depth', ' mm', 'positive', 5],
    ['label relief', (v) => stand({ standTextOperation: 'raised', standTextDepth: v }), 'Relief height', ' mm', 'positive', 5],
    ['text marking size', (v) => marked({ size: v }), 'Text size of marking "ACE"', ' mm', 'positive', 200],
    ['logo marking size', (v) => marked({ type: 'logo', logoName: 'crest.svg', size: v }), 'Logo size of marking "crest.svg"', ' mm', 'positive', 200],
    ['marking relief', (v) => marked({ operation: 'raised', height: v }), 'Relief height of marking "ACE"', ' mm', 'positive', 20],
    ['marking engraving', (v) => marked({ operation: 'engraved', height: v }), 'Engraving depth of marking "ACE"', ' mm', 'positive', 20],
    ['frame size', (v) => marked({ framePadding: v }), 'Frame size of marking "ACE"', ' mm', 'positive', 50],
    ['frame height', (v) => marked({ frameHeight: v }), 'Frame height of marking "ACE"', ' mm', 'zero', 4],
    ['band marking size', (v) => marked({ placement: 'band', size: v }, { seamPattern: 'tennis' }), 'Text size of marking "ACE"', ' mm', 'positive', 200],
  ];
  const rows = fields.flatMap(([name, record, label, unit, least, max]) => {
    const below = least === 'positive' ? `${label} must be greater than 0${unit}.` : null;
    return [
      [name, 0, record(0), below] as const,
      [name, -5, record(-5), least === 'zero' ? `${label} must be at least 0${unit}.` : below] as const,
      [name, Number.NaN, record(Number.NaN), least === 'any' ? `${label} must be at most ${max}${unit}.` : least === 'zero' ? `${label} must be at least 0${unit}.` : below] as const,
      [name, max, record(max), null] as const,
      [name, max + 0.1, record(max + 0.1), `${label} must be at most ${max}${unit}.`] as const,
      [name, 1e6, record(1e6), `${label} must be at most ${max}${unit}.`] as const,
      [name, Infinity, record(Infinity), `${label} must be at most ${max}${unit}.`] as const,
    ];
  });

  it.each(rows)('%s at %s', (_, _value, parameters, sentence) => {
    expect(sizeProblem(parameters)).toBe(sentence);
  });

  it('names the first of several markings out of range, by its text, logo name or id', () => {
    const markings = [
      marking({ id: 'a', text: 'OK', size: 20 }),
      marking({ id: 'b', type: 'logo', logoName: '', size: 0 }),
      marking({ id: 'c', text: 'LATER', size: 0 }),
    ];
    expect(sizeProblem(ball({ markings }))).toBe('Logo size of marking "b" must be greater than 0 mm.');
    expect(sizeProblem(ball({ markings: [marking({ text: '  ', height: 0 })] }))).toBe('Engraving depth of marking "BRIVEL" must be greater than 0 mm.');
  });

  // Only what this design's build reads: these are never used, or bounded where they are.
  it.each([
    ['the wall of a solid ball', ball({ mode: 'solid', wallThickness: 0 })],
    ['feature sizes without a pattern', ball({ mode: 'shell', pattern: 'none', featureWidth: -1, featureHeight: 0 })],
    ['the relief height on a perforated ball', ball({ mode: 'perforated', pattern: 'dots', featureHeight: -1 })],
    ['band sizes without seams', ball({ seamPattern: 'none', seamWidth: 0, seamDepth: -1 })],
    ['keychain sizes with the loop off, stitch sizes without baseball seams', ball({ seamPattern: 'tennis', keychainEnabled: false, keychainOuterDiameter: -4, keychainHoleDiameter: 1e6, baseballStitchThickness: 0 })],
    ['label sizes of a stand without a label', stand({ standText: '  ', standTextSize: 0, standTextDepth: -1 })],
    ['ball sizes and markings of a stand', stand({ diameter: 0, featureWidth: -1, markings: [marking({ size: 0 })] })],
    ['the frame of a band marking', marked({ placement: 'band', framePadding: 0, frameHeight: 99 }, { seamPattern: 'tennis' })],
    ['a legacy marking, which has no frame of its own', ball({ markings: undefined as unknown as Marking[], markingType: 'text', markingSize: 28, markingHeight: 0.8 })],
  ])('accepts %s', (_, parameters) => {
    expect(sizeProblem(parameters)).toBeNull();
  });

  it('names the legacy marking’s sizes as well', () => {
    const legacy = ball({ markings: undefined as unknown as Marking[], markingType: 'text', markingText: 'OLD', markingSize: 0 });
    expect(sizeProblem(legacy)).toBe('Text size of marking "OLD" must be greater than 0 mm.');
  });
});

describe('generateDesign: the steps of each branch', () => {
  it.each([
    ['a solid ball', { mode: 'solid', pattern: 'dots' }, ['kernel', 'body', 'pattern', 'tag', 'seams', 'markings', 'shape', 'loop']],
    ['a perforated ball with dots', { mode: 'perforated', pattern: 'dots' }, ['kernel', 'body', 'pattern', 'tag', 'seams', 'markings', 'shape', 'loop']],
    ['a plain perforated shell', { mode: 'perforated', pattern: 'none' }, ['kernel', 'body', 'tag', 'seams', 'markings', 'shape', 'loop']],
    ['a network shell', { mode: 'perforated', pattern: 'triangles', seamPattern: 'tennis' }, ['kernel', 'body', 'tag', 'seams', 'markings', 'shape', 'loop']],
    ['a football shell', { mode: 'perforated', pattern: 'hexagons', seamPattern: 'football' }, ['kernel', 'body', 'tag', 'markings', 'shape', 'loop']],
    ['a lattice', { mode: 'lattice', pattern: 'triangles' }, ['kernel', 'lattice', 'tag', 'seams', 'markings', 'shape', 'loop']],
    ['a stand', { designKind: 'stand', mode: 'lattice', pattern: 'dots' }, ['kernel', 'stand']],
  ] as const)('%s', async (_, overrides, expected) => {
    const { steps } = await build(ball(overrides as Partial<DesignParameters>));
    expect(steps).toEqual(expected);
  });

  it('builds the triangle lattice for a lattice without pattern', async () => {
    const [none, triangles] = await Promise.all([
      generateDesign(ball({ mode: 'lattice', pattern: 'none' }), { kernel }),
      generateDesign(ball({ mode: 'lattice', pattern: 'triangles' }), { kernel }),
    ]);
    expect(none.stats.triangles).toBe(triangles.stats.triangles);
    expect(none.stats.volume).toBeCloseTo(triangles.stats.volume, 6);
  });

  it('returns a stand Y up with the export axis "y", ignoring the ball keys', async () => {
    const parameters = ball({ designKind: 'stand', mode: 'lattice', pattern: 'spikes', keychainEnabled: true });
    const result = await generateDesign(parameters, { kernel });
    expect(result.exportUpAxis).toBe('y');
    expect(result.stats).toMatchObject({ watertight: true, components: 1, genus: 0 });
    expect(result.stats.dimensions[1]).toBeCloseTo(parameters.standHeight, 4);
  });

  it('measures the build from before the kernel is awaited', async () => {
    // The record is made first, so that the wait starts as the build does, however busy the machine.
    const parameters = ball({ mode: 'solid', pattern: 'none' });
    const slowKernel = new Promise<MeshKernel>((resolve) => setTimeout(() => resolve(kernel), 60));
    const result = await generateDesign(parameters, { kernel: slowKernel });
    expect(result.stats.buildTimeMs).toBeGreaterThanOrEqual(55);
  });
});

describe('handleGenerationRequest', () => {
  it('builds the design of the request', async () => {
    const parameters = ball({ mode: 'solid', pattern: 'none', diameter: 30, colorMode: 'single', ballColor: '#123456' });
    const result = await handleGenerationRequest(Promise.resolve(kernel), { id: 7, parameters });
    expect(result.color).toBe('#123456');
    expect(result.colorMode).toBe('single');
    expect(result.stats.volume / sphereVolume(30)).toBeGreaterThan(0.97);
  });
});

describe('what a failed build tells the studio', () => {
  /** The kernel, with every static maker of solids raising `raised` instead. */
  function faultyKernel(raised: unknown): MeshKernel {
    const Manifold = new Proxy(kernel.Manifold, {
      get(target, key, receiver) {
        const value = Reflect.get(target, key, receiver);
        return typeof value === 'function'
          ? () => {
              throw raised;
            }
          : value;
      },
    });
    return new Proxy(kernel, { get: (target, key) => (key === 'Manifold' ? Manifold : Reflect.get(target, key)) });
  }

  /** The reply of the worker's handler to one request for the design, built with the given kernel. */
  async function replyTo(parameters: DesignParameters, withKernel: MeshKernel | Promise<MeshKernel>): Promise<GenerationReply> {
    let listener: ((event: { data: { id: number; parameters: DesignParameters } }) => void) | undefined;
    const replies: GenerationReply[] = [];
    const port: RequestPort = { postMessage: (reply) => replies.push(reply), addEventListener: (_type, l) => (listener = l) };
    serveGenerationRequests(port, (_loading, request) => handleGenerationRequest(withKernel, request));
    listener!({ data: { id: 3, parameters } });
    await expect.poll(() => replies.length).toBe(1);
    return replies[0];
  }

  const solidBall = ball({ mode: 'solid', pattern: 'none' });
  const standRecord = ball({ designKind: 'stand' });

  it.each([
    ['a wasm fault', new WebAssembly.RuntimeError('memory access out of bounds'), solidBall],
    ['a wasm trap in a stand', new WebAssembly.RuntimeError('unreachable'), standRecord],
    ['a failed allocation', new RangeError('Invalid typed array length: 4294967296'), solidBall],
    ['a kernel status description', new Error('Not manifold'), solidBall],
    ['a thrown kernel exception pointer', 5251072, solidBall],
  ])('%s becomes the no-geometry sentence', async (_, raised, parameters) => {
    const reply = await replyTo(parameters, faultyKernel(raised));
    expect(reply).toEqual({ id: 3, ok: false, error: noGeometryMessage });
  });

  it.each([
    ['the separated-pieces sentence', new Error(separatedPiecesMessage), separatedPiecesMessage],
    ['a union the kernel refused, with its status word', new Error('Geometry union failed: NotManifold'), 'Geometry union failed: NotManifold'],
    ['a final solid the kernel refused', new Error('Geometry kernel returned NotManifold.'), 'Geometry kernel returned NotManifold.'],
  ])('%s raised inside a build passes as it is', async (_, raised, text) => {
    const reply = await replyTo(solidBall, faultyKernel(raised));
    expect(reply).toEqual({ id: 3, ok: false, error: text });
  });

  it.each([
    ['the lattice sentence', ball({ mode: 'lattice', pattern: 'dots' }), latticePatternMessage],
    ['the body sentence', ball({ mode: 'shell', diameter: 10, wallThickness: 6 }), 'Wall thickness leaves no printable body.'],
    ['the socket sentence', ball({ designKind: 'stand', standBaseSize: 30, standHeight: 40, standBallDiameter: 200, standSocketDepth: 40 }), socketTooWideMessage],
    ['a size sentence', ball({ diameter: 1e6 }), 'Diameter must be at most 300 mm.'],
    ['the holes sentence', ball({ mode: 'perforated', pattern: 'spikes', density: 3, featureWidth: 6, diameter: 20 }), holesTooLargeMessage('Rib thickness', 'Hole count')],
  ])('%s of a real build passes as it is', async (_, parameters, text) => {
    expect(await replyTo(parameters, Promise.resolve(kernel))).toEqual({ id: 3, ok: false, error: text });
  });

  it('passes the kernel loader’s text as it is', async () => {
    const loader = Promise.reject(new Error('Could not load the geometry kernel (404).'));
    loader.catch(() => {});
    expect(await replyTo(solidBall, loader)).toEqual({ id: 3, ok: false, error: 'Could not load the geometry kernel (404).' });
  });

  it('builds the next design with a fresh kernel once the kernel trapped', async () => {
    const trapped = await loadMeshKernel();
    const sphere = trapped.Manifold.sphere;
    trapped.Manifold.sphere = () => {
      throw new WebAssembly.RuntimeError('memory access out of bounds');
    };
    try {
      await expect(generateDesign(solidBall)).rejects.toThrow(noGeometryMessage);
    } finally {
      trapped.Manifold.sphere = sphere;
    }
    const fresh = await loadMeshKernel();
    expect(fresh).not.toBe(trapped);
    expect((await generateDesign(solidBall)).stats.volume).toBeGreaterThan(0);
    // A build that fails for a reason of its own keeps the kernel.
    await expect(generateDesign(ball({ mode: 'lattice', pattern: 'dots' }))).rejects.toThrow(latticePatternMessage);
    expect(await loadMeshKernel()).toBe(fresh);
  });

  it('keeps the engine’s fault as the cause', async () => {
    const fault = new WebAssembly.RuntimeError('memory access out of bounds');
    await expect(generateDesign(solidBall, { kernel: faultyKernel(fault) })).rejects.toMatchObject({ message: noGeometryMessage, cause: fault });
  });
});
