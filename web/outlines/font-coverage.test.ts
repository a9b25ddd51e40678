import { describe, expect, it } from 'vitest';
import { outlineFontKeys, type OutlineFont } from './fonts';
import { fontCoverage, missingCharacters, type CodePointRange } from './font-coverage';
import { layoutText } from './text-outlines';
import { testFont } from './test-fonts';

/** The code points a font file maps to a glyph other than glyph 0, as runs of consecutive ones. */
function characterMapRanges(key: OutlineFont): CodePointRange[] {
  const map = (testFont(key).tables.cmap as unknown as { glyphIndexMap: Record<string, number> }).glyphIndexMap;
  const codePoints = Object.keys(map)
    .map(Number)
    .filter((codePoint) => map[codePoint] !== 0)
    .sort((a, b) => a - b);
  const ranges: [number, number][] = [];
  for (const codePoint of codePoints) {
    const last = ranges[ranges.length - 1];
    if (last && last[1] === codePoint - 1) last[1] = codePoint;
    else ranges.push([codePoint, codePoint]);
  }
  return ranges;
}

/** The table entry as it is written in font-coverage.ts, so that a changed font can be pasted in. */
function tableSource(key: OutlineFont, ranges: readonly CodePointRange[]): string {
  const hex = (codePoint: number) => `0x${codePoint.toString(16)}`;
  const lines: string[] = [];
  let line = '';
  for (const [first, last] of ranges) {
    const entry = `[${hex(first)}, ${hex(last)}],`;
    if (line.length + entry.length + 1 > 104) {
      lines.push(line);
      line = '';
    }
    line = line === '' ? entry : `${line} ${entry}`;
  }
  if (line !== '') lines.push(line);
  return [`  ${key}: [`, ...lines.map((text) => `    ${text}`), '  ],'].join('\n');
}

describe('fontCoverage', () => {
  it.each(outlineFontKeys)('holds exactly the characters the %s font file maps to a glyph', (key) => {
    const ranges = characterMapRanges(key);
    const message = `The ${key} font maps other characters than its coverage table; its entry in web/outlines/font-coverage.ts is now:\n${tableSource(key, ranges)}\n`;
    expect(fontCoverage[key], message).toEqual(ranges);
  });
});

describe('missingCharacters', () => {
  // U+0009 tab, U+00AD soft hyphen, U+0102 A with breve, U+200D joiner, U+FE0F variation selector.
  const cases: [string, string, Record<OutlineFont, string[]>][] = [
    ['plain Latin text', 'Brivel 72', { modern: [], rounded: [], technical: [] }],
    ['text that is only blank (laid out as BRIVEL)', '   ', { modern: [], rounded: [], technical: [] }],
    ['Latin accents', 'Çà ñøß', { modern: [], rounded: [], technical: [] }],
    ['CJK, each distinct character once', '日本日', { modern: ['日', '本'], rounded: ['日', '本'], technical: ['日', '本'] }],
    ['emoji', '⚽😀', { modern: ['⚽', '😀'], rounded: ['⚽', '😀'], technical: ['⚽', '😀'] }],
    [
      'an emoji sequence with its joiner and selector',
      '❤️\u200d🔥',
      { modern: ['❤', '\ufe0f', '\u200d', '🔥'], rounded: ['❤', '\ufe0f', '\u200d', '🔥'], technical: ['❤', '\ufe0f', '\u200d', '🔥'] },
    ],
    ['a tab inside the text (the ends are trimmed)', '\tA\tB\t', { modern: ['\t'], rounded: ['\t'], technical: ['\t'] }],
    ['characters only some fonts have', 'Ă\u00ad\u2002↑∕', {
      modern: ['Ă', '\u00ad', '∕'],
      rounded: ['\u2002', '↑'],
      technical: ['\u00ad', '\u2002'],
    }],
    ['a character past the first 24 units', `${'A'.repeat(24)}日`, { modern: [], rounded: [], technical: [] }],
    ['a pair cut in two at the 24th unit', `${'A'.repeat(23)}😀`, {
      modern: ['\ud83d'],
      rounded: ['\ud83d'],
      technical: ['\ud83d'],
    }],
  ];

  it.each(cases)('%s', (_, text, expected) => {
    for (const key of outlineFontKeys) expect(missingCharacters(text, key), key).toEqual(expected[key]);
  });

  it.each(outlineFontKeys)('names exactly the characters the %s font lays out as glyph 0', (key) => {
    const font = testFont(key);
    const text = 'Ă日\u00ad↑∕ ⚽é\t😀x\u200d';
    const boxed = Array.from(text.trim()).filter((character) => font.charToGlyph(character).index === 0);
    expect(boxed.length).toBeGreaterThan(0);
    expect(missingCharacters(text, key)).toEqual(boxed);
    // Glyph 0 is a drawn box in every font: each missing character is printed.
    expect(layoutText('日', font).groups).toHaveLength(1);
  });
});
