import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PathCommand } from 'opentype.js';
import { markingFonts, type OutlineFont } from './fonts';
import {
  cubicBezierPoint,
  fontLoadFailedMessage,
  glyphsToVectorData,
  layoutText,
  pathToContours,
  quadraticBezierPoint,
  type FontFetcher,
} from './text-outlines';
import { fontBytes, fontFileFetcher, testFont } from './test-fonts';
import type { OutlineContour } from './vector-data';

type Box = { minX: number; maxX: number; minY: number; maxY: number };

function box(contours: OutlineContour[]): Box {
  const points = contours.flat();
  return {
    minX: Math.min(...points.map((p) => p[0])),
    maxX: Math.max(...points.map((p) => p[0])),
    minY: Math.min(...points.map((p) => p[1])),
    maxY: Math.max(...points.map((p) => p[1])),
  };
}

function signedArea(contour: OutlineContour): number {
  let area = 0;
  contour.forEach(([x0, y0], i) => {
    const [x1, y1] = contour[(i + 1) % contour.length];
    area += x0 * y1 - x1 * y0;
  });
  return area / 2;
}

describe('pathToContours', () => {
  it('samples quadratic segments in 12 and cubic ones in 16 points ending on the end point', () => {
    const commands: PathCommand[] = [
      { type: 'M', x: 0, y: 0 },
      { type: 'Q', x1: 10, y1: 0, x: 10, y: 10 },
      { type: 'C', x1: 10, y1: 20, x2: 0, y2: 20, x: 0, y: 10 },
      { type: 'Z' },
    ];
    const [contour] = pathToContours(commands);
    expect(contour).toHaveLength(1 + 12 + 16);
    expect(contour[12]).toEqual([10, 10]);
    expect(contour[1]).toEqual(quadraticBezierPoint([0, 0], [10, 0], [10, 10], 1 / 12));
    expect(contour[20]).toEqual(cubicBezierPoint([10, 10], [10, 20], [0, 20], [0, 10], 8 / 16));
    expect(contour[28]).toEqual([0, 10]);
  });

  it('drops contours of fewer than three points and starts a new one at every move', () => {
    const commands: PathCommand[] = [
      { type: 'M', x: 0, y: 0 },
      { type: 'L', x: 5, y: 0 },
      { type: 'Z' },
      { type: 'M', x: 1, y: 1 },
      { type: 'L', x: 2, y: 1 },
      { type: 'L', x: 2, y: 2 },
      { type: 'M', x: 7, y: 7 },
      { type: 'L', x: 8, y: 7 },
      { type: 'L', x: 8, y: 8 },
    ];
    expect(pathToContours(commands)).toEqual([
      [
        [1, 1],
        [2, 1],
        [2, 2],
      ],
      [
        [7, 7],
        [8, 7],
        [8, 8],
      ],
    ]);
  });

  it('curves after a close start from the point where the last command ended', () => {
    const commands: PathCommand[] = [
      { type: 'M', x: 0, y: 0 },
      { type: 'L', x: 4, y: 0 },
      { type: 'L', x: 4, y: 4 },
      { type: 'Z' },
      { type: 'L', x: 8, y: 4 },
      { type: 'L', x: 8, y: 8 },
    ];
    // Z leaves the current point at (4, 4); the next contour has no move and no start point.
    expect(pathToContours(commands)[1]).toBeUndefined();
    const withQuadratic: PathCommand[] = [...commands.slice(0, 4), { type: 'Q', x1: 6, y1: 4, x: 6, y: 6 }];
    const [, second] = pathToContours(withQuadratic);
    expect(second[0]).toEqual(quadraticBezierPoint([4, 4], [6, 4], [6, 6], 1 / 12));
  });
});

describe('glyph layout in the real fonts', () => {
  const fonts: [OutlineFont, number][] = [
    ['modern', 2048],
    ['rounded', 1000],
    ['technical', 1000],
  ];

  it.each(fonts)('%s has %i units per em, the figure the font table states', (key, unitsPerEm) => {
    expect(testFont(key).unitsPerEm).toBe(unitsPerEm);
    expect(markingFonts[key].unitsPerEm).toBe(unitsPerEm);
  });

  it.each(fonts)('%s: "O" keeps its counter and "8" both of its counters, each glyph one group', (key) => {
    const { contours, groups } = layoutText('O8', testFont(key));
    expect(groups.map((g) => g.length)).toEqual([2, 3]);
    for (const group of groups) {
      const [outer, ...holes] = [...group]
        .map((i) => contours[i])
        .sort((a, b) => Math.abs(signedArea(b)) - Math.abs(signedArea(a)));
      const outerBox = box([outer]);
      for (const hole of holes) {
        const holeBox = box([hole]);
        expect(holeBox.minX).toBeGreaterThan(outerBox.minX);
        expect(holeBox.maxX).toBeLessThan(outerBox.maxX);
        // TrueType runs counters the other way round; the even-odd rule needs only nesting.
        expect(Math.sign(signedArea(hole))).toBe(-Math.sign(signedArea(outer)));
      }
    }
  });

  it.each([
    ['rounded', 'A', 'V'],
    ['rounded', 'T', 'o'],
    ['rounded', 'A', 'C'],
    ['technical', 'A', 'V'],
  ] as [OutlineFont, string, string][])('%s places %s%s at its advance plus the pair kerning', (key, left, right) => {
    const font = testFont(key);
    const s = 100 / font.unitsPerEm;
    const alone = layoutText(right, font);
    const pair = layoutText(left + right, font);
    // opentype.js reads these fonts' kerning completely, so it serves as the reference here.
    const kerning = font.getKerningValue(font.charToGlyph(left).index, font.charToGlyph(right).index);
    const expectedShift = (font.charToGlyph(left).advanceWidth! + kerning) * s;
    const secondGlyph = pair.groups[1].map((i) => pair.contours[i]);
    expect(box(secondGlyph).minX - box(alone.contours).minX).toBeCloseTo(expectedShift, 9);
    if (key === 'rounded') expect(kerning).toBeLessThan(0);
  });

  it('kerns Inter pairs that sit in extension lookups', () => {
    const font = testFont('modern');
    const s = 100 / font.unitsPerEm;
    const pair = layoutText('AT', font);
    const alone = layoutText('T', font);
    const shift = box(pair.groups[1].map((i) => pair.contours[i])).minX - box(alone.contours).minX;
    expect(font.getKerningValue(font.charToGlyph('A').index, font.charToGlyph('T').index)).toBe(0);
    expect(shift).toBeLessThan(font.charToGlyph('A').advanceWidth! * s - 1);
  });

  it('a space adds its advance but no group and no contour', () => {
    const font = testFont('rounded');
    const s = 100 / font.unitsPerEm;
    const spaced = layoutText('I I', font);
    const together = layoutText('II', font);
    expect(spaced.groups).toHaveLength(2);
    expect(spaced.contours).toHaveLength(together.contours.length);
    const advance = font.charToGlyph(' ').advanceWidth! * s;
    const shift = box(spaced.groups[1].map((i) => spaced.contours[i])).minX - box(together.groups[1].map((i) => together.contours[i])).minX;
    expect(shift).toBeCloseTo(advance + (font.getKerningValue(font.charToGlyph('I'), font.charToGlyph(' ')) + font.getKerningValue(font.charToGlyph(' '), font.charToGlyph('I')) - font.getKerningValue(font.charToGlyph('I'), font.charToGlyph('I'))) * s, 9);
  });

  it('flips the font\u2019s screen orientation so that +y points up', () => {
    const { contours } = layoutText('T', testFont('modern'));
    const b = box(contours);
    // The bar of a T sits at the cap height, well above the baseline at y = 0.
    expect(b.maxY).toBeGreaterThan(60);
    expect(b.minY).toBeCloseTo(0, 6);
  });

  it.each([
    ['an empty text', ''],
    ['only spaces', '    '],
    ['white space with line breaks', ' \n\t '],
  ])('%s gives the outlines of "BRIVEL"', (_, text) => {
    const font = testFont('technical');
    expect(glyphsToVectorData(text, font)).toBe(glyphsToVectorData('BRIVEL', font));
  });

  it('lays out only the first 24 characters of the trimmed text', () => {
    const font = testFont('technical');
    const long = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123';
    expect(glyphsToVectorData(`  ${long}  `, font)).toBe(glyphsToVectorData(long.slice(0, 24), font));
    expect(layoutText(long, font).groups).toHaveLength(24);
  });

  it('writes the grouped form for visible glyphs and the bare "[]" when no glyph has an outline', () => {
    const font = testFont('rounded');
    const value = JSON.parse(glyphsToVectorData('Hi', font));
    expect(value.version).toBe(2);
    expect(value.groups).toHaveLength(2);
    expect(value.groups.flat()).toEqual(value.contours.map((_: unknown, i: number) => i));
    // Zero-width spaces survive trimming and have empty glyphs.
    expect(glyphsToVectorData('\u200b\u200b', font)).toBe('[]');
  });

  it('draws glyph 0 for a character the font lacks', () => {
    const font = testFont('technical');
    const missing = layoutText('\u4e2d', font);
    const notdef = pathToContours(font.glyphs.get(0).getPath(0, 0, 100).commands);
    expect(missing.contours).toHaveLength(notdef.length);
  });
});

describe('loadOutlineFont and textToVectorData', () => {
  // Every case starts with a fresh page: the font cache lives as long as the module.
  let outlines: typeof import('./text-outlines');
  beforeEach(async () => {
    vi.resetModules();
    outlines = await import('./text-outlines');
  });
  afterEach(() => vi.restoreAllMocks());

  function countingFetcher(base: FontFetcher) {
    const calls: string[] = [];
    const fetcher: FontFetcher = (url) => {
      calls.push(url);
      return base(url);
    };
    return { calls, fetcher };
  }

  it('fetches a font once, sharing the pending load between requests', async () => {
    const { calls, fetcher } = countingFetcher(fontFileFetcher);
    const [a, b] = await Promise.all([
      outlines.loadOutlineFont('rounded', fetcher),
      outlines.loadOutlineFont('rounded', fetcher),
    ]);
    expect(a).toBe(b);
    expect(await outlines.loadOutlineFont('rounded', fetcher)).toBe(a);
    expect(calls).toEqual([markingFonts.rounded.url]);
  });

  it('resolves the text outlines of the chosen font', async () => {
    const data = await outlines.textToVectorData('Go', 'modern', fontFileFetcher);
    expect(data).toBe(glyphsToVectorData('Go', testFont('modern')));
  });

  it('fails an unsuccessful answer with the font sentence', async () => {
    const fetcher: FontFetcher = async () => ({ ok: false, arrayBuffer: async () => new ArrayBuffer(0) });
    await expect(outlines.textToVectorData('A', 'technical', fetcher)).rejects.toThrow(fontLoadFailedMessage);
  });

  it('passes a parse failure on as raised', async () => {
    const fetcher: FontFetcher = async () => ({ ok: true, arrayBuffer: async () => new Uint8Array(64).buffer });
    const failure = outlines.loadOutlineFont('technical', fetcher);
    await expect(failure).rejects.toThrow(Error);
    await expect(failure).rejects.not.toThrow(fontLoadFailedMessage);
  });

  it('tries a failed font again on the next request; other fonts are unaffected', async () => {
    let offline = true;
    const { calls, fetcher } = countingFetcher(async (url) => {
      if (offline && url === markingFonts.technical.url) throw new TypeError('Failed to fetch');
      return fontFileFetcher(url);
    });
    const first = outlines.loadOutlineFont('technical', fetcher);
    const shared = outlines.loadOutlineFont('technical', fetcher);
    await expect(first).rejects.toThrow('Failed to fetch');
    await expect(shared).rejects.toThrow('Failed to fetch');
    expect(calls).toHaveLength(1);
    await expect(outlines.loadOutlineFont('modern', fetcher)).resolves.toBeTruthy();
    offline = false;
    const font = await outlines.loadOutlineFont('technical', fetcher);
    expect(font.unitsPerEm).toBe(1000);
    expect(calls.filter((url) => url === markingFonts.technical.url)).toHaveLength(2);
  });

  it('requests the font files from the page\u2019s own origin by default', async () => {
    const bytes = fontBytes('rounded');
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(bytes));
    await outlines.loadOutlineFont('rounded');
    expect(fetchSpy).toHaveBeenCalledWith(markingFonts.rounded.url);
    expect(markingFonts.rounded.url.startsWith('/')).toBe(true);
  });
});
