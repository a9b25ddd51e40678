import { describe, expect, it } from 'vitest';
import { isCutOut, logoDrawRect, logoMaskSize, maskFromPixels, type DrawRect } from './logo-mask';

type Pixel = [number, number, number, number];

/** A canvas of transparent pixels with `paint` deciding the pixels inside the drawn rectangle. */
function canvas(rect: DrawRect, paint: (x: number, y: number) => Pixel): Uint8ClampedArray {
  const data = new Uint8ClampedArray(logoMaskSize * logoMaskSize * 4);
  for (let y = 0; y < logoMaskSize; y += 1) {
    for (let x = 0; x < logoMaskSize; x += 1) {
      const inside = x + 0.5 >= rect.x && x + 0.5 < rect.x + rect.width && y + 0.5 >= rect.y && y + 0.5 < rect.y + rect.height;
      data.set(inside ? paint(x, y) : [0, 0, 0, 0], (y * logoMaskSize + x) * 4);
    }
  }
  return data;
}

const cells = (mask: string) => mask.split('/');
const ones = (mask: string) => [...mask].filter((c) => c === '1').length;

describe('logoDrawRect', () => {
  it.each([
    ['a square image', 500, 500, { x: 1, y: 1, width: 62, height: 62 }],
    ['a 1 × 1 image', 1, 1, { x: 1, y: 1, width: 62, height: 62 }],
    ['a 1000 × 1 image', 1000, 1, { x: 1, y: 31.5, width: 62, height: 1 }],
    ['a tall image', 100, 200, { x: 16.5, y: 1, width: 31, height: 62 }],
  ])('fits %s into the centred 62-pixel square', (_, w, h, rect) => {
    expect(logoDrawRect(w, h)).toEqual(rect);
  });
});

describe('maskFromPixels', () => {
  const square = logoDrawRect(64, 64);

  it('writes 64 rows of 64 cells, 4,159 characters in all', () => {
    const mask = maskFromPixels(canvas(square, () => [255, 255, 255, 255]), square);
    expect(mask).toHaveLength(4159);
    expect(cells(mask)).toHaveLength(64);
    expect(cells(mask).every((row) => /^[01]{64}$/.test(row))).toBe(true);
  });

  it('cut-out mode: a shape on a transparent background is inked whatever its colour', () => {
    const pixels = canvas(square, (x, y) => (x < 32 ? (y < 32 ? [255, 255, 255, 255] : [0, 200, 0, 255]) : [0, 0, 0, 0]));
    const mask = maskFromPixels(pixels, square);
    expect(isCutOut(pixels, square)).toBe(true);
    expect(ones(mask)).toBe(31 * 62);
    expect(cells(mask)[1].slice(0, 33)).toBe('0' + '1'.repeat(31) + '0');
  });

  it('opaque mode: dark pixels on white become "1", light ones and the margin "0"', () => {
    const pixels = canvas(square, (x, y) => {
      if (x >= 20 && x < 40 && y >= 20 && y < 40) return [20, 20, 20, 255];
      if (x >= 40 && x < 44) return [200, 200, 200, 255];
      return [255, 255, 255, 255];
    });
    expect(isCutOut(pixels, square)).toBe(false);
    const mask = maskFromPixels(pixels, square);
    expect(ones(mask)).toBe(400);
    expect(cells(mask)[0]).toBe('0'.repeat(64));
  });

  it.each([
    ['luma just below 185 is dark', [184, 185, 185, 255] as Pixel, '1'],
    ['luma of exactly 185 is light', [185, 185, 185, 255] as Pixel, '0'],
    ['alpha of 70 is not covered', [0, 0, 0, 70] as Pixel, '0'],
    ['alpha of 71 is covered', [0, 0, 0, 71] as Pixel, '1'],
  ])('thresholds: %s', (_, pixel, expected) => {
    const pixels = canvas(square, (x, y) => (x === 10 && y === 10 ? pixel : [255, 255, 255, 255]));
    expect(cells(maskFromPixels(pixels, square))[10][10]).toBe(expected);
  });

  it.each([
    ['a wide opaque image', 400, 100],
    ['a tall opaque image', 100, 400],
    ['a very thin opaque image', 1000, 1],
  ])('%s is judged by its own pixels, not its letterbox: only its dark part is inked', (_, w, h) => {
    const rect = logoDrawRect(w, h);
    const pixels = canvas(rect, (x) => (x < 32 ? [0, 0, 0, 255] : [255, 255, 255, 255]));
    expect(isCutOut(pixels, rect)).toBe(false);
    const mask = maskFromPixels(pixels, rect);
    const inked = cells(mask).flatMap((row) => [...row].map((c, x) => (c === '1' ? x : -1)).filter((x) => x >= 0));
    expect(inked.length).toBeGreaterThan(0);
    expect(Math.max(...inked)).toBeLessThan(32);
  });

  it('an image with real transparency inside its rectangle stays in cut-out mode', () => {
    const rect = logoDrawRect(400, 100);
    // Only the left third is opaque, white, so cut-out mode inks it although it is light.
    const pixels = canvas(rect, (x) => (x < 21 ? [255, 255, 255, 255] : [0, 0, 0, 0]));
    expect(isCutOut(pixels, rect)).toBe(true);
    expect(ones(maskFromPixels(pixels, rect))).toBeGreaterThan(0);
  });

  it('a fully transparent image gives a mask of only "0"', () => {
    const pixels = canvas(square, () => [0, 0, 0, 0]);
    expect(ones(maskFromPixels(pixels, square))).toBe(0);
  });
});
