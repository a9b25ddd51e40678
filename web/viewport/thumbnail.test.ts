import { describe, expect, it } from 'vitest';
import { encodeThumbnail, thumbnailPlacement } from './thumbnail';

describe('thumbnailPlacement', () => {
  it.each([
    { name: 'a wide surface gets bands above and below', w: 1000, h: 500, at: { x: 0, y: 30, width: 480, height: 240 } },
    { name: 'a tall surface gets bands at the sides', w: 400, h: 800, at: { x: 165, y: 0, width: 150, height: 300 } },
    { name: 'the same aspect fills the frame', w: 960, h: 600, at: { x: 0, y: 0, width: 480, height: 300 } },
    { name: 'a small surface is scaled up', w: 240, h: 100, at: { x: 0, y: 50, width: 480, height: 200 } },
  ])('$name', ({ w, h, at }) => {
    const placed = thumbnailPlacement(w, h);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(placed[key]).toBeCloseTo(at[key], 9);
  });
});

describe('encodeThumbnail', () => {
  function fakeCanvas(supported: string[]) {
    const calls: Array<[string | undefined, number | undefined]> = [];
    return {
      calls,
      toDataURL(type?: string, quality?: number) {
        calls.push([type, quality]);
        const written = type && supported.includes(type) ? type : 'image/png';
        return `data:${written};base64,AAAA`;
      },
    };
  }

  it('writes WebP at 0.82 where the engine can', () => {
    const canvas = fakeCanvas(['image/png', 'image/webp', 'image/jpeg']);
    expect(encodeThumbnail(canvas)).toBe('data:image/webp;base64,AAAA');
    expect(canvas.calls).toEqual([['image/webp', 0.82]]);
  });

  it('writes JPEG at the same quality where WebP silently comes back as PNG', () => {
    const canvas = fakeCanvas(['image/png', 'image/jpeg']);
    expect(encodeThumbnail(canvas)).toBe('data:image/jpeg;base64,AAAA');
    expect(canvas.calls).toEqual([['image/webp', 0.82], ['image/jpeg', 0.82]]);
  });
});
