import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { createMarking, type Marking } from '../web/model/markings';
import { outlineFontKeys, type OutlineFont } from '../web/outlines/fonts';
import { glyphsToVectorData } from '../web/outlines/text-outlines';
import { testFont } from '../web/outlines/test-fonts';
import { loadMeshKernel, type MeshKernel } from './kernel';
import {
  bitmapCornerBridges,
  bitmapFont,
  bitmapText,
  bitmapToRectangles,
  characterName,
  cornerBridgeShare,
  extrudeOutline,
  lackingCharactersWarning,
  markingBitmap,
  markingList,
  markingOutline,
  markingRefineLength,
  parseVectorData,
  readVectorData,
  roundedRectOutline,
  type Contour,
} from './marking-outlines';
import { withSolids } from './solids';
import { weldCheck } from './testing/weld-check';

function design(overrides: Partial<DesignParameters> & { markings?: unknown }): DesignParameters {
  return { ...defaultParameters, ...overrides } as DesignParameters;
}

function textMarking(overrides: Partial<Marking> = {}): Marking {
  return { ...createMarking('text'), ...overrides };
}

const triangle: Contour = [
  [0, 0],
  [1, 0],
  [0, 1],
];

describe('markingList', () => {
  it('builds nothing from an empty list, whatever the legacy keys say', () => {
    expect(markingList(design({ markings: [], markingType: 'text' }))).toEqual([]);
  });

  it('builds the first eight of nine markings, in list order', () => {
    const markings = Array.from({ length: 9 }, (_, i) => textMarking({ id: `m${i}` }));
    expect(markingList(design({ markings })).map((m) => m.id)).toEqual(['m0', 'm1', 'm2', 'm3', 'm4', 'm5', 'm6', 'm7']);
  });

  it.each([
    ['no markings key', undefined],
    ['a markings value that is not a list', null],
  ])('with %s and markingType none there is nothing', (_, markings) => {
    const parameters = design({ markingType: 'none' }) as unknown as Record<string, unknown>;
    if (markings === undefined) delete parameters.markings;
    else parameters.markings = markings;
    expect(markingList(parameters as unknown as DesignParameters)).toEqual([]);
  });

  it.each([
    ['none', 'surface', 62, 20],
    ['tennis', 'band', 50, 0],
  ] as const)('rebuilds the legacy marking of a record without a list (seams %s)', (seamPattern, placement, position, latitude) => {
    const parameters = design({
      markingType: 'text',
      markingText: 'BRIVEL',
      markingOperation: 'raised',
      markingSize: 31,
      markingHeight: 1.2,
      seamPattern,
    }) as unknown as Record<string, unknown>;
    delete parameters.markings;
    const [marking, ...rest] = markingList(parameters as unknown as DesignParameters);
    expect(rest).toEqual([]);
    expect(marking).toEqual({
      id: 'legacy-marking',
      type: 'text',
      operation: 'raised',
      text: 'BRIVEL',
      logoMask: '',
      vectorData: '',
      logoName: '',
      font: 'modern',
      placement,
      size: 31,
      height: 1.2,
      bandIndex: 0,
      position,
      latitude,
      rotation: 0,
      framePadding: 3,
    });
    expect('frameHeight' in marking).toBe(false);
    const outline = markingOutline(marking)!;
    expect(outline.width).toBeCloseTo(31, 9);
    expect(outline.height).toBeCloseTo((31 * 7) / 35, 9);
  });
});

describe('parseVectorData', () => {
  const bare = JSON.stringify([triangle]);
  it.each([
    ['an empty text', '', []],
    ['text that is not JSON', '[[[0,0],', []],
    ['a JSON number', '5', []],
    ['an object without contours', '{"version":2}', []],
    ['a bare list with one valid contour', bare, [triangle]],
    ['the same contour in the object form', JSON.stringify({ version: 2, contours: [triangle], groups: [[0]] }), [triangle]],
    ['a point of three numbers among two valid ones', '[[[0,0,0],[1,0],[0,1]]]', []],
    ['numeric strings', '[[["0","0"],[1,0],[0,1]]]', []],
    ['entries that are not lists', '[5,"x",null,[[0,0],[1,0],[0,1]]]', [triangle]],
    ['nulls written for non-finite numbers', '[[[null,0],[0,0],[1,0],[0,1]]]', [triangle]],
    ['a contour of two points', '[[[0,0],[1,0]]]', []],
  ] as [string, string, Contour[]][])('%s', (_, text, expected) => {
    expect(parseVectorData(text)).toEqual(expected);
  });

  it('keeps the glyph groups of the grouped form, renumbered past dropped contours', () => {
    const text = JSON.stringify({
      version: 2,
      contours: [triangle, [[0, 0]], triangle, triangle],
      groups: [[0, 1], [2], ['3', 7, 1.5], 'x'],
    });
    // Contour 1 is dropped; contour 3 belongs to no valid group and is filled on its own.
    expect(readVectorData(text)).toEqual({ contours: [triangle, triangle, triangle], groups: [[0], [1], [2]] });
  });

  it('reads the bare form and group lists without valid entries as ungrouped', () => {
    expect(readVectorData(JSON.stringify([triangle, triangle]))).toEqual({ contours: [triangle, triangle] });
    expect(readVectorData(JSON.stringify({ contours: [triangle], groups: [[9]] }))).toEqual({ contours: [triangle] });
  });
});

describe('bitmap letters', () => {
  it('holds 38 glyphs of 7 rows of 5 cells', () => {
    expect(Object.keys(bitmapFont).sort().join('')).toBe(' 0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ');
    for (const rows of Object.values(bitmapFont)) {
      expect(rows).toHaveLength(7);
      for (const row of rows) expect(row).toMatch(/^[01]{5}$/);
    }
  });

  it.each([
    ['BRIVEL', 35],
    ['A', 5],
    ['ABCDEFGHIJKLMNOPQRST', 71],
    ['', 0],
  ])('%s gives seven rows of %i cells', (text, width) => {
    const rows = bitmapText(text);
    expect(rows).toHaveLength(7);
    for (const row of rows) expect(row).toHaveLength(width);
  });

  it.each([
    ['lower case in capitals', 'ab', 'AB'],
    ['unknown characters as "?"', 'a-b', 'A?B'],
    ['the sharp s as two letters S', 'ß', 'SS'],
    ['a surrogate half left by the cut as "?"', 'ABCDEFGHIJK\u{1F600}', 'ABCDEFGHIJK?'],
  ])('draws %s', (_, text, equivalent) => {
    expect(bitmapText(text)).toEqual(bitmapText(equivalent));
  });

  it('puts one empty column between glyphs and none after the last', () => {
    const rows = bitmapText('II');
    expect(rows[0]).toBe('01110' + '0' + '01110');
  });

  it.each([
    ['lower-case text', textMarking({ text: 'go' }), bitmapText('GO')],
    ['blank text', textMarking({ text: ' \n ' }), bitmapText('BRIVEL')],
    ['a logo', { ...createMarking('logo'), logoMask: '0110/1x1/1001' }, ['0110', '1001']],
    ['a logo with an empty mask', createMarking('logo'), []],
  ])('markingBitmap of %s', (_, marking, expected) => {
    expect(markingBitmap(marking)).toEqual(expected);
  });

  it('reads at most 96 mask rows', () => {
    const mask = Array.from({ length: 100 }, (_, i) => (i % 2 ? '10' : '01')).join('/');
    expect(markingBitmap({ ...createMarking('logo'), logoMask: mask })).toHaveLength(96);
  });
});

describe('bitmapToRectangles', () => {
  it('turns each run of inked cells into one counter-clockwise rectangle on a grid spanning 1', () => {
    const rects = bitmapToRectangles(['0110', '1001']);
    const c = 1 / 4;
    expect(rects).toEqual([
      [
        [-1 * c, 0],
        [1 * c, 0],
        [1 * c, c],
        [-1 * c, c],
      ],
      [
        [-2 * c, -c],
        [-1 * c, -c],
        [-1 * c, 0],
        [-2 * c, 0],
      ],
      [
        [1 * c, -c],
        [2 * c, -c],
        [2 * c, 0],
        [1 * c, 0],
      ],
    ]);
  });

  it('starts short rows at the left edge of the grid and treats other characters as empty', () => {
    const [short] = bitmapToRectangles(['1', '0x00']);
    expect(short[0][0]).toBe(-0.5);
    expect(bitmapToRectangles(['0x00'])).toEqual([]);
  });

  it.each([[[]], [['', '']]])('an empty bitmap gives no contours', (bitmap) => {
    expect(bitmapToRectangles(bitmap)).toEqual([]);
  });
});

describe('bitmapCornerBridges', () => {
  const c = 1 / 2;
  const d = cornerBridgeShare * c;
  it.each([
    // The square sits in the empty cell above the shared corner (0, 0).
    ['a falling diagonal', ['10', '01'], [[[0, 0], [d, 0], [d, d], [0, d]]]],
    ['a rising diagonal', ['01', '10'], [[[-d, 0], [0, 0], [0, d], [-d, d]]]],
    ['cells that share an edge', ['11', '01'], []],
    ['a full block', ['11', '11'], []],
    ['a short row under a long one', ['01', '1'], [[[-d, 0], [0, 0], [0, d], [-d, d]]]],
    ['no cells', [], []],
  ] as const)('%s', (_, bitmap, bridges) => {
    expect(bitmapCornerBridges(bitmap as readonly string[])).toEqual(bridges);
  });

  it('joins the letters of a text without changing its size', () => {
    // S, T, A, N, D: the S alone has cells meeting at four corners.
    const bitmap = bitmapText('STAND');
    expect(bitmapCornerBridges(bitmap).length).toBeGreaterThan(4);
    const outline = markingOutline(textMarking({ text: 'STAND', size: 50 }))!;
    expect(outline.width).toBeCloseTo(50, 9);
    expect(outline.height).toBeCloseTo((50 * 7) / 29, 9);
  });
});

describe('markingOutline', () => {
  it('scales a text to its size in width, from the inked cells only', () => {
    const outline = markingOutline(textMarking({ text: 'I', size: 28 }))!;
    expect(outline.width).toBeCloseTo(28, 9);
    expect(outline.height).toBeCloseTo((28 * 7) / 3, 9);
    const xs = outline.contours.flat().map((p) => p[0]);
    expect(Math.min(...xs)).toBeCloseTo(-14, 9);
    expect(Math.max(...xs)).toBeCloseTo(14, 9);
  });

  it('scales a logo by its larger side and centres it', () => {
    const wide: Contour = [
      [10, 10],
      [30, 10],
      [30, 15],
      [10, 15],
    ];
    const outline = markingOutline({ ...createMarking('logo'), vectorData: JSON.stringify([wide]), size: 40 })!;
    expect(outline.width).toBeCloseTo(40, 9);
    expect(outline.height).toBeCloseTo(10, 9);
    expect(outline.contours[0][0]).toEqual([-20, -5]);
  });

  it('prefers valid outline data and falls back to the bitmap when it has none', () => {
    const outlined = markingOutline(textMarking({ vectorData: JSON.stringify([triangle]) }))!;
    expect(outlined.contours).toHaveLength(1);
    const fallback = markingOutline(textMarking({ vectorData: '[[[0,0,0],[1,0],[0,1]]]', text: 'BRIVEL' }))!;
    expect(fallback.contours).toEqual(markingOutline(textMarking({ text: 'BRIVEL' }))!.contours);
  });

  it('carries the glyph groups of text outlines', () => {
    const outline = markingOutline(textMarking({ vectorData: glyphsToVectorData('Hi', testFont('rounded')) }))!;
    expect(outline.groups).toHaveLength(2);
  });

  it.each([
    ['a logo without outline data or mask', { ...createMarking('logo') }],
    ['a logo whose mask has no inked cell', { ...createMarking('logo'), logoMask: '000/000' }],
    ['a marking of another type', { ...textMarking(), type: 'none' }],
  ])('gives none for %s', (_, marking) => {
    expect(markingOutline(marking as Marking)).toBeNull();
  });

  it.each([0, -12, Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY, '28', null, undefined])(
    'gives none for a size of %s instead of an inverted or broken outline',
    (size) => {
      expect(markingOutline({ ...textMarking(), size: size as number })).toBeNull();
    },
  );
});

describe('characters the outline source lacks', () => {
  const allFonts = (lacking: string[]) => ({ modern: lacking, rounded: lacking, technical: lacking });
  // Per text: what each font lays out as its glyph 0 (outline data), and what the bitmap letters draw as "?".
  const cases: [string, Record<OutlineFont, string[]>, string[]][] = [
    ['Brivel 72', allFonts([]), []],
    ['  ', allFonts([]), []],
    ['Café', allFonts([]), ['É']],
    ['a.b-c', allFonts([]), ['.', '-']],
    ['Straße', allFonts([]), []],
    ['日本', allFonts(['日', '本']), ['日', '本']],
    ['⚽😀', allFonts(['⚽', '😀']), ['⚽', '😀']],
    ['GO ⚽️⚽', allFonts(['⚽', '\ufe0f']), ['⚽', '\ufe0f']],
    ['A\tB', allFonts(['\t']), ['\t']],
    ['Ă↑∕', { modern: ['Ă', '∕'], rounded: ['↑'], technical: [] }, ['Ă', '↑', '∕']],
    // The bitmap letters draw the first 12 UTF-16 units, the outlines the first 24.
    ['ABCDEFGHIJKL日', allFonts(['日']), []],
    ['ABCDEFGHIJK😀', allFonts(['😀']), ['\ud83d']],
  ];
  const outlineOf = (text: string, font: OutlineFont, vectorData: string) =>
    markingOutline(textMarking({ text, font, vectorData }))!;

  it.each(cases)('%j', (text, byFont, bitmap) => {
    for (const font of outlineFontKeys) {
      const outlined = outlineOf(text, font, glyphsToVectorData(text, testFont(font)));
      expect(outlined.source, font).toBe('vectorData');
      expect(outlined.lacking, font).toEqual(byFont[font]);
      const lettered = outlineOf(text, font, '');
      expect(lettered.source, font).toBe('bitmap');
      expect(lettered.lacking, font).toEqual(bitmap);
    }
  });

  it('takes the bitmap letters for outline data without a valid contour, and the default font for an unknown one', () => {
    expect(outlineOf('日', 'modern', '[[[0,0,0],[1,0],[0,1]]]')).toMatchObject({ source: 'bitmap', lacking: ['日'] });
    const unknownFont = markingOutline({ ...textMarking({ text: 'Ă∕', vectorData: JSON.stringify([triangle]) }), font: 'gothic' as OutlineFont })!;
    expect(unknownFont.lacking).toEqual(['Ă', '∕']);
  });

  it('finds nothing lacking in a logo', () => {
    const logo = { ...createMarking('logo'), text: '日本', logoMask: '11/11', size: 10 };
    expect(markingOutline(logo)).toMatchObject({ source: 'bitmap', lacking: [] });
    expect(markingOutline({ ...logo, vectorData: JSON.stringify([triangle]) })).toMatchObject({ source: 'vectorData', lacking: [] });
  });

  it.each([
    ['日', '日'],
    ['😀', '😀'],
    ['É', 'É'],
    ['\t', 'U+0009'],
    ['\u00a0', 'U+00A0'],
    ['\u00ad', 'U+00AD'],
    ['\u200d', 'U+200D'],
    ['\ufe0f', 'U+FE0F'],
    ['\u0301', 'U+0301'],
    ['\ud83d', 'U+D83D'],
    ['\u{e0041}', 'U+E0041'],
  ])('names %j as %s', (character, name) => {
    expect(characterName(character)).toBe(name);
  });

  it('writes one sentence per outline, box or question mark by its source', () => {
    expect(lackingCharactersWarning('Marking "❤️x"', { source: 'vectorData', lacking: ['❤', '\ufe0f'] })).toBe(
      'Marking "❤️x" has characters the font lacks (❤, U+FE0F); each is printed as a box.',
    );
    expect(lackingCharactersWarning('Label "日本"', { source: 'bitmap', lacking: ['日', '本'] })).toBe(
      'Label "日本" has characters the font lacks (日, 本); each is printed as a question mark.',
    );
    expect(lackingCharactersWarning('Marking "AB"', { source: 'vectorData', lacking: [] })).toBeNull();
  });
});

describe('roundedRectOutline', () => {
  it.each([
    [10, 4, 3, 2],
    [10, 4, 0.1, 0.4],
    [10, 6, 1, 1],
  ])('(%d, %d, %d) uses the corner radius %d', (w, h, r, used) => {
    const points = roundedRectOutline(w, h, r);
    expect(points).toHaveLength(28);
    expect(points[0][0]).toBeCloseTo(w / 2, 12);
    expect(points[0][1]).toBeCloseTo(h / 2 - used, 12);
    expect(points[6][0]).toBeCloseTo(w / 2 - used, 12);
    expect(points[6][1]).toBeCloseTo(h / 2, 12);
  });

  it('runs counter-clockwise and fills the rectangle less its four rounded corners', () => {
    const points = roundedRectOutline(10, 6, 1);
    let area = 0;
    points.forEach(([x0, y0], i) => {
      const [x1, y1] = points[(i + 1) % points.length];
      area += (x0 * y1 - x1 * y0) / 2;
    });
    // Six 15° chords per corner: a little less than the exact quarter circles.
    const exact = 60 - (4 - Math.PI);
    expect(area).toBeLessThan(exact);
    expect(area).toBeGreaterThan(exact - 0.05);
  });
});

describe('markingRefineLength', () => {
  it.each([
    [10, 0.45],
    [24.75, 0.45],
    [36, 36 / 55],
    [46.75, 0.85],
    [100, 0.85],
  ])('r = %d gives %d mm', (r, length) => {
    expect(markingRefineLength(r)).toBeCloseTo(length, 12);
  });
});

describe('extrudeOutline with the kernel', () => {
  let kernel: MeshKernel;
  beforeAll(async () => {
    kernel = await loadMeshKernel();
  });

  function measure(solid: Manifold) {
    return withSolids((scope) => {
      scope.track(solid);
      const parts = scope.trackAll(solid.decompose());
      return {
        status: solid.status(),
        box: solid.boundingBox(),
        volume: solid.volume(),
        genus: solid.genus(),
        components: parts.length,
        triangles: solid.numTri(),
      };
    });
  }

  /** Status, volume and the genus of each connected part, in ascending order. */
  function parts(solid: Manifold) {
    return withSolids((scope) => {
      scope.track(solid);
      const pieces = scope.trackAll(solid.decompose());
      return { status: solid.status(), volume: solid.volume(), genus: pieces.map((piece) => piece.genus()).sort((a, b) => a - b) };
    });
  }

  const square: Contour = [
    [-5, -5],
    [5, -5],
    [5, 5],
    [-5, 5],
  ];

  it('centres the prism on z = 0 and keeps at least 0.2 mm of height', () => {
    const thin = measure(extrudeOutline(kernel, [square], 0.1, 1));
    expect(thin.status).toBe('NoError');
    expect(thin.box.min[2]).toBeCloseTo(-0.1, 9);
    expect(thin.box.max[2]).toBeCloseTo(0.1, 9);
    const thick = measure(extrudeOutline(kernel, [square], 2, 1));
    expect(thick.volume).toBeCloseTo(200, 6);
  });

  it('refines to no less than 0.45 mm', () => {
    const fine = measure(extrudeOutline(kernel, [square], 1, 0.3));
    const floor = measure(extrudeOutline(kernel, [square], 1, 0.45));
    const coarse = measure(extrudeOutline(kernel, [square], 1, 2));
    expect(fine.triangles).toBe(floor.triangles);
    expect(coarse.triangles).toBeLessThan(floor.triangles);
  });

  it('scales the top face about the origin', () => {
    const frustum = measure(extrudeOutline(kernel, [square], 1, 2, [0.5, 0.5]));
    // A square frustum of sides 10 and 5, height 1.
    expect(frustum.volume).toBeCloseTo((100 + 25 + 50) / 3, 4);
  });

  it('fills nested contours by the even-odd rule, whichever way they run', () => {
    const hole: Contour = [
      [-2, -2],
      [2, -2],
      [2, 2],
      [-2, 2],
    ];
    const ring = measure(extrudeOutline(kernel, [square, hole], 1, 2));
    expect(ring.volume).toBeCloseTo(100 - 16, 6);
    expect(ring.genus).toBe(1);
  });

  it.each([
    // M, a and the joined tt; C, o, the joined ff, e, e; O and 8.
    ['rounded', 'Matt', [0, 0, 1]],
    ['rounded', 'Coffee', [0, 0, 1, 1, 1]],
    ['modern', 'O8', [1, 2]],
  ] as const)('%s "%s": each glyph is filled on its own and the glyphs united (holes per part %j)', (font, text, holes) => {
    const outline = markingOutline(textMarking({ text, vectorData: glyphsToVectorData(text, testFont(font)), size: 30 }))!;
    const grouped = parts(extrudeOutline(kernel, outline, 1, 2));
    expect(grouped.status).toBe('NoError');
    expect(grouped.genus).toEqual(holes);
    const bare = parts(extrudeOutline(kernel, outline.contours, 1, 2));
    if (text === 'O8') {
      // Nothing overlaps, so one even-odd fill of all contours is the same solid.
      expect(bare.volume).toBeCloseTo(grouped.volume, 6);
    } else {
      // One even-odd fill cancels where neighbours overlap and cuts the pair apart.
      expect(bare.genus.length).toBeGreaterThan(holes.length);
      expect(bare.volume).toBeLessThan(grouped.volume);
    }
  });

  it.each([
    ['text whose cells meet at corners', textMarking({ text: 'STAND XK', size: 40 })],
    ['a logo mask of diagonals and lined-up corners', {
      ...createMarking('logo'),
      size: 12,
      logoMask: Array.from({ length: 16 }, (_, i) =>
        Array.from({ length: 16 }, (_, j) => ((i + j) % 2 === 0 || (i * j) % 5 === 1 ? '1' : '0')).join(''),
      ).join('/'),
    }],
  ])('extrudes %s into a prism that a file reader welds closed', (_, marking) => {
    const prism = extrudeOutline(kernel, markingOutline(marking as Marking)!, 1, 0.6);
    const mesh = prism.getMesh();
    prism.delete();
    expect(weldCheck(mesh.vertProperties, mesh.triVerts)).toMatchObject({
      degenerateTriangles: 0,
      openEdges: 0,
      pinchedEdges: 0,
      misorientedEdges: 0,
    });
  });

  it('builds the bitmap letters of a text without outline data as one solid per letter part', () => {
    const outline = markingOutline(textMarking({ text: 'HI', size: 20 }))!;
    const solid = measure(extrudeOutline(kernel, outline, 1, 2));
    expect(solid.status).toBe('NoError');
    expect(solid.components).toBe(2);
  });
});
