/**
 * Whole builds at draft quality of markings that used to come loose or
 * turn into junk: band markings longer than an open seam piece, frame
 * plates over raised seams, thin seats on the facets of a large ball, and
 * markings that cannot touch the ball at all, which are named in the
 * warnings.
 */
import { beforeAll, describe, expect, it } from 'vitest';
import { createMarking, type Marking } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { chooseBandPath, lostMarkingWarning } from './markings';
import { generateDesign } from './pipeline';
import type { GenerationResult } from './protocol';
import { builtBallSize } from './testing/ball-size';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function ball(overrides: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, mode: 'solid', pattern: 'none', seamPattern: 'none', quality: 'draft', markings: [], ...overrides };
}

function marking(overrides: Partial<Marking>): Marking {
  return { ...createMarking('text'), ...overrides };
}

function trianglesOf(result: GenerationResult, material: number): number {
  let count = 0;
  for (const m of result.triangleMaterials) if (m === material) count++;
  return count;
}

const markingMaterial = 2;
const footballSeams = { seamPattern: 'football', seamOperation: 'raised' } as const;

function expectWholeBall(result: GenerationResult, diameter: number) {
  expect(result.stats).toMatchObject({ watertight: true, components: 1 });
  expect(builtBallSize(result.positions, { diameter })).toBeCloseTo(diameter, 3);
  expect(result.stats.warnings.filter((w) => w.startsWith('Marking'))).toEqual([]);
}

describe('band markings longer than an open seam piece', () => {
  // A football seam piece of a 72 mm ball is about 14.6 mm long.
  it.each([
    ['a raised "MATT" 30 mm long', marking({ text: 'MATT', size: 30, placement: 'band', operation: 'raised', position: 50 }), true],
    ['the default engraved "BRIVEL", 28 mm', marking({ placement: 'band', position: 50, latitude: 0 }), false],
  ] as const)('%s is shrunk onto its piece: a sound ball of genus 0', async (_, band, raised) => {
    const plain = await generateDesign(ball(footballSeams), { kernel });
    const result = await generateDesign(ball({ ...footballSeams, markings: [band] }), { kernel });
    expectWholeBall(result, 72);
    expect(result.stats.genus).toBe(0);
    // Pressed onto an end point, the marking's flattened prism added hundreds of thousands of triangles.
    expect(result.stats.triangles).toBeLessThan(2 * plain.stats.triangles);
    if (raised) expect(trianglesOf(result, markingMaterial)).toBeGreaterThan(0);
    else expect(result.stats.triangles).not.toBe(plain.stats.triangles);
  });
});

describe('surface markings on balls with raised seams and no pattern', () => {
  it.each([
    ['tennis 0.5 deep at 25 %, −30°', { seamPattern: 'tennis', seamDepth: 0.5 }, 25, -30],
    ['tennis 0.9 deep at 25 %, −30°', { seamPattern: 'tennis', seamDepth: 0.9 }, 25, -30],
    ['volleyball at the front', { seamPattern: 'volleyball', seamDepth: 0.9 }, 50, 0],
  ] as const)('%s: the plate reaches the body and the ball keeps its diameter', async (_, seams, position, latitude) => {
    // The panel's default marking, engraved: its floor carries the marking colour.
    const surfaceMarking = marking({ placement: 'surface', position, latitude });
    const result = await generateDesign(ball({ ...seams, seamOperation: 'raised', markings: [surfaceMarking] }), { kernel });
    expectWholeBall(result, 72);
    expect(trianglesOf(result, markingMaterial)).toBeGreaterThan(0);
  });
});

describe('thin seats on the facets of a 240 mm ball at draft', () => {
  // The body sphere's faces lie up to a millimetre inside its radius here.
  it.each([
    ['a small surface marking at 15 %, 15°', {}, marking({ text: 'A', size: 4, operation: 'raised', position: 15, latitude: 15 })],
    ['a small surface marking at 40 %, 15°', {}, marking({ text: 'A', size: 4, operation: 'raised', position: 40, latitude: 15 })],
    ['a band marking on raised football seams, band 0 at 20 %', footballSeams, marking({ text: 'AB', size: 8, placement: 'band', operation: 'raised', bandIndex: 0, position: 20 })],
    ['a band marking on raised football seams, band 4 at 60 %', footballSeams, marking({ text: 'AB', size: 8, placement: 'band', operation: 'raised', bandIndex: 4, position: 60 })],
  ] as const)('%s stays on', async (_, seams, small) => {
    const result = await generateDesign(ball({ diameter: 240, ...seams, markings: [small] }), { kernel });
    expectWholeBall(result, 240);
    expect(trianglesOf(result, markingMaterial)).toBeGreaterThan(0);
  });
});

describe('cuts into the facets of a 240 mm ball at draft', () => {
  it('an engraved band marking on raised football seams cuts where the seam top lies deepest', async () => {
    const seams = ball({ diameter: 240, ...footballSeams });
    const engraved = marking({ text: 'AB', size: 8, placement: 'band', operation: 'engraved', height: 0.8, bandIndex: 4, position: 52 });
    const plain = await generateDesign(seams, { kernel });
    const cut = await generateDesign({ ...seams, markings: [engraved] }, { kernel });
    expectWholeBall(cut, 240);
    // Cut 0.8 deep from R alone, it took 0.12 mm³ here: the seam's faceted top lay below most of it.
    expect(plain.stats.volume - cut.stats.volume).toBeGreaterThan(1);
  });
});

describe('markings that cannot touch the ball', () => {
  const matt = (operation: Marking['operation']) => marking({ text: 'MATT', size: 8, placement: 'band', operation });

  it.each([
    // The shell's outside lies seamDepth below R, where raised band markings sit.
    ['a raised band marking off a football shell', { mode: 'perforated', pattern: 'hexagons', cellFrequency: 2, seamPattern: 'football', seamOperation: 'raised', seamWidth: 3.4 }, matt('raised')],
    // Rounded lattice seams with junctions are tubes whose crown stays well under R.
    ['a band marking above a rounded lattice tube', { mode: 'lattice', pattern: 'hexagons', cellFrequency: 2, seamPattern: 'football', seamOperation: 'raised', seamProfile: 'rounded' }, matt('engraved')],
  ] as const)('%s is left out and named in the warnings', async (_, body, lost) => {
    const result = await generateDesign(ball({ ...body, markings: [lost] } as Partial<DesignParameters>), { kernel });
    expect(result.stats.warnings).toContain(lostMarkingWarning(lost));
    expect(result.stats.warnings.at(-1)).toBe('Marking "MATT" cannot touch the ball and is left out.');
    expect(trianglesOf(result, markingMaterial)).toBe(0);
    expect(builtBallSize(result.positions, { diameter: 72 })).toBeCloseTo(72, 3);
  });

  it('a small surface marking wholly inside a wide seam groove is left out and named', async () => {
    const grooved = ball({ seamPattern: 'tennis', seamOperation: 'grooved', seamWidth: 14, seamDepth: 1.5 });
    // On the middle of the groove: the seam path's chosen point.
    const path = chooseBandPath(grooved, 0)!;
    const [x, y, z] = path.points[path.cumulativeAngles.indexOf(path.centerAngle)];
    const inGroove = marking({ text: 'I', size: 2, framePadding: 1, placement: 'surface', operation: 'raised', position: (Math.atan2(x, z) / (2 * Math.PI)) * 100 + 50, latitude: (Math.asin(y) * 180) / Math.PI });
    const result = await generateDesign({ ...grooved, markings: [inGroove] }, { kernel });
    expect(result.stats.warnings).toContain('Marking "I" cannot touch the ball and is left out.');
    expect(builtBallSize(result.positions, { diameter: 72 })).toBeCloseTo(72, 3);
  });

  it('names a lost logo by its file name, once however often it is lost', async () => {
    const logo = { ...createMarking('logo'), logoMask: '111/111/111', logoName: 'crest.png', size: 5, placement: 'band' as const, operation: 'raised' as const };
    const body = { mode: 'perforated', pattern: 'hexagons', cellFrequency: 2, seamPattern: 'football', seamOperation: 'raised', seamWidth: 3.4 } as const;
    const result = await generateDesign(ball({ ...body, markings: [logo, { ...logo, id: 'second' }] }), { kernel });
    expect(result.stats.warnings.filter((w) => w.startsWith('Marking'))).toEqual(['Marking "crest.png" cannot touch the ball and is left out.']);
  });
});
