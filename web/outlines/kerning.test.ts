import { describe, expect, it } from 'vitest';
import { pairKerning } from './kerning';
import { testFont } from './test-fonts';

const characters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,-';

describe('pairKerning', () => {
  it.each(['rounded', 'technical'] as const)(
    'agrees with opentype.js on every pair of %s, whose kerning it reads completely',
    (key) => {
      const font = testFont(key);
      for (const left of characters) {
        for (const right of characters) {
          const a = font.charToGlyph(left);
          const b = font.charToGlyph(right);
          expect(pairKerning(font, a, b), left + right).toBe(font.getKerningValue(a.index, b.index));
        }
      }
    },
  );

  it('finds the Inter kerning that opentype.js skips in extension lookups', () => {
    const font = testFont('modern');
    let ours = 0;
    let library = 0;
    for (const left of characters) {
      for (const right of characters) {
        const a = font.charToGlyph(left);
        const b = font.charToGlyph(right);
        if (pairKerning(font, a, b) !== 0) ours += 1;
        if (font.getKerningValue(a.index, b.index) !== 0) library += 1;
      }
    }
    expect(library).toBeLessThan(100);
    expect(ours).toBeGreaterThan(5 * library);
    for (const pair of ['AT', 'AV', 'To', 'Ty', 'LT']) {
      expect(pairKerning(font, font.charToGlyph(pair[0]), font.charToGlyph(pair[1])), pair).toBeLessThan(0);
    }
  });

  it('gives 0 for pairs without kerning', () => {
    const font = testFont('modern');
    expect(pairKerning(font, font.charToGlyph('H'), font.charToGlyph('H'))).toBe(0);
  });
});
