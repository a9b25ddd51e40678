/**
 * Whole builds of text with characters its font lacks: the glyph that
 * stands for each (the font's box in outline data, "?" in the bitmap
 * letters) is built as before, and the marking or the stand's label is
 * named in the warnings with those characters.
 */
import { beforeAll, describe, expect, it } from 'vitest';
import { createMarking, type Marking } from '../web/model/markings';
import type { OutlineFont } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { glyphsToVectorData } from '../web/outlines/text-outlines';
import { testFont } from '../web/outlines/test-fonts';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { generateDesign } from './pipeline';
import type { GenerationResult } from './protocol';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function ball(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, diameter: 40, quality: 'draft', mode: 'solid', pattern: 'none', seamPattern: 'none', markings: [], ...overrides };
}

function stand(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, designKind: 'stand', quality: 'draft', ...overrides };
}

/** Outline data of a text in one of the fonts, as the editor prepares it. */
const outlines = (text: string, font: OutlineFont) => glyphsToVectorData(text, testFont(font));

function marking(text: string, overrides: Partial<Marking> = {}): Marking {
  return { ...createMarking('text'), text, size: 12, position: 50, latitude: 0, operation: 'raised', ...overrides };
}

const build = (parameters: DesignParameters) => generateDesign(parameters, { kernel });

/** The warnings that name a marking or the label. */
const named = (result: GenerationResult) => result.stats.warnings.filter((w) => w.startsWith('Marking') || w.startsWith('Label'));

const boxes = (name: string, characters: string) =>
  `Marking "${name}" has characters the font lacks (${characters}); each is printed as a box.`;
const questionMarks = (name: string, characters: string) =>
  `Marking "${name}" has characters the font lacks (${characters}); each is printed as a question mark.`;

function expectSameMesh(result: GenerationResult, reference: GenerationResult) {
  expect(result.positions).toEqual(reference.positions);
  expect(result.indices).toEqual(reference.indices);
  expect(result.triangleMaterials).toEqual(reference.triangleMaterials);
}

describe('a marking with characters its font lacks', () => {
  it('builds the font’s boxes as before and names the marking once', async () => {
    const data = outlines('日本', 'modern');
    // The same outline data under a text the font has: the text itself is not built from.
    const [lacking, reference] = await Promise.all([
      build(ball({ markings: [marking('日本', { vectorData: data })] })),
      build(ball({ markings: [marking('AB', { vectorData: data })] })),
    ]);
    expectSameMesh(lacking, reference);
    // Measured before the warning existed.
    expect(lacking.stats.volume / 29677.7).toBeCloseTo(1, 4);
    expect(lacking.triangleMaterials).toContain(2);
    expect(lacking.stats.warnings).toEqual([...reference.stats.warnings, boxes('日本', '日, 本')]);
  });

  it.each([
    ['a surface marking in outline data (rounded)', ball(), [marking('⚽😀', { font: 'rounded', vectorData: outlines('⚽😀', 'rounded') })], [boxes('⚽😀', '⚽, 😀')]],
    ['a band marking in outline data on raised seams (technical)', ball({ seamPattern: 'tennis', seamOperation: 'raised' }), [marking(' Go ⚽️ ', { font: 'technical', placement: 'band', size: 8, vectorData: outlines(' Go ⚽️ ', 'technical') })], [boxes('Go ⚽️', '⚽, U+FE0F')]],
    ['an engraved band marking in bitmap letters in a groove', ball({ seamPattern: 'basketball', seamOperation: 'grooved' }), [marking('café', { placement: 'band', size: 8, operation: 'engraved' })], [questionMarks('café', 'É')]],
    ['a surface marking in bitmap letters', ball(), [marking('A\tB', { font: 'technical' })], [questionMarks('A\tB', 'U+0009')]],
    ['outline data with a tab inside', ball(), [marking('A\tB', { vectorData: outlines('A\tB', 'modern') })], [boxes('A\tB', 'U+0009')]],
    ['two markings of one text, one sentence', ball(), [marking('日本', { id: 'a', latitude: 30 }), marking('日本', { id: 'b', latitude: -30 })], [questionMarks('日本', '日, 本')]],
    ['two markings in their order', ball(), [marking('é', { id: 'a', latitude: 30 }), marking('日', { id: 'b', latitude: -30, vectorData: outlines('日', 'modern') })], [questionMarks('é', 'É'), boxes('日', '日')]],
    ['text the fonts have', ball(), [marking('Ace 7', { vectorData: outlines('Ace 7', 'modern') }), marking('Ace 7', { id: 'b', latitude: 40 })], []],
    ['a logo', ball(), [{ ...createMarking('logo'), text: '日本', logoMask: '11/11', size: 6, position: 50, latitude: 0 }], []],
    ['a band marking on custom seams without bands, which is not built', ball({ seamPattern: 'custom', customBands: [] }), [marking('日本', { placement: 'band' })], ['Marking "日本" has no band to follow and is left out.']],
  ] as const)('%s', async (_, design, markings, expected) => {
    const result = await build({ ...design, markings: markings as unknown as Marking[] });
    expect(result.stats.watertight).toBe(true);
    expect(named(result)).toEqual(expected);
  });

  it('names the legacy marking, which is drawn in bitmap letters', async () => {
    const legacy = ball({ markingType: 'text', markingText: '日本', markingSize: 12 }) as Partial<DesignParameters>;
    delete legacy.markings;
    expect(named(await build(legacy as DesignParameters))).toEqual([questionMarks('日本', '日, 本')]);
  });

  it('a marking left out for not touching the ball is named for that only, before the built one', async () => {
    // The football shell's outside lies the seam depth below R, where raised band markings sit.
    const shell = ball({ diameter: 72, mode: 'perforated', pattern: 'hexagons', cellFrequency: 2, seamPattern: 'football', seamOperation: 'raised', seamWidth: 3.4 });
    const lost = marking('⚽', { id: 'lost', placement: 'band', size: 8, vectorData: outlines('⚽', 'modern') });
    const kept = marking('日', { id: 'kept', placement: 'surface', latitude: 20, size: 10, operation: 'engraved' });
    const result = await build({ ...shell, markings: [kept, lost] });
    expect(named(result)).toEqual(['Marking "⚽" cannot touch the ball and is left out.', questionMarks('日', '日')]);
  });
});

describe('a stand label with characters its font lacks', () => {
  const label = (text: string, characters: string, printedAs: string) =>
    `Label "${text}" has characters the font lacks (${characters}); each is printed as ${printedAs}.`;

  it('builds the font’s boxes as before and names the label', async () => {
    const data = outlines('日本', 'technical');
    const [lacking, reference] = await Promise.all([
      build(stand({ standText: '日本', standTextFont: 'technical', standTextVectorData: data })),
      build(stand({ standText: 'AB', standTextFont: 'technical', standTextVectorData: data })),
    ]);
    expectSameMesh(lacking, reference);
    // Measured before the warning existed.
    expect(lacking.stats.volume / 120593.0).toBeCloseTo(1, 4);
    expect(lacking.stats.warnings).toEqual([...reference.stats.warnings, label('日本', '日, 本', 'a box')]);
  });

  it.each([
    ['in bitmap letters, named by its trimmed text', { standText: ' ⚽ ok ', standBaseShape: 'square' }, [label('⚽ ok', '⚽', 'a question mark')]],
    ['in outline data of another font', { standText: 'Ă∕', standTextFont: 'modern', standTextVectorData: outlines('Ă∕', 'modern') }, [label('Ă∕', 'Ă, ∕', 'a box')]],
    ['the fonts have every character', { standText: 'Brivel', standTextVectorData: outlines('Brivel', 'rounded') }, []],
    ['blank, so there is no label', { standText: ' \t ' }, []],
  ] as const)('%s', async (_, overrides, expected) => {
    expect(named(await build(stand(overrides as Partial<DesignParameters>)))).toEqual(expected);
  });
});
