import { describe, expect, it } from 'vitest';
import { materialColors, materialRanges } from './model-layout';

describe('materialRanges', () => {
  it.each([
    { name: 'one material', materials: [0, 0, 0], triangles: 3, ranges: [[0, 9, 0]] },
    { name: 'runs in order', materials: [0, 0, 1, 1, 1, 2, 0], triangles: 7, ranges: [[0, 6, 0], [6, 9, 1], [15, 3, 2], [18, 3, 0]] },
    { name: 'alternating triangles', materials: [1, 0, 1], triangles: 3, ranges: [[0, 3, 1], [3, 3, 0], [6, 3, 1]] },
    { name: 'entries above 2 as marking', materials: [2, 7, 255, 0], triangles: 4, ranges: [[0, 9, 2], [9, 3, 0]] },
    { name: 'a list one short', materials: [1, 1], triangles: 3, ranges: [[0, 9, 0]] },
    { name: 'a list one long', materials: [1, 1, 1, 1], triangles: 3, ranges: [[0, 9, 0]] },
    { name: 'no list', materials: undefined, triangles: 2, ranges: [[0, 6, 0]] },
    { name: 'no triangles', materials: [], triangles: 0, ranges: [] },
  ])('$name', ({ materials, triangles, ranges }) => {
    const list = materials ? Uint8Array.from(materials) : undefined;
    expect(materialRanges(list, triangles).map((r) => [r.start, r.count, r.material])).toEqual(ranges);
  });

  it('covers every index exactly once', () => {
    const materials = Uint8Array.from({ length: 1000 }, (_, i) => (i * 7919) % 3);
    const ranges = materialRanges(materials, 1000);
    let next = 0;
    for (const range of ranges) {
      expect(range.start).toBe(next);
      expect(materials[range.start / 3]).toBe(range.material);
      next += range.count;
    }
    expect(next).toBe(3000);
  });
});

describe('materialColors', () => {
  const accent = '#123456';
  it.each([
    { name: 'multicolour', result: { color: '#aa0000', detailColor: '#00bb00', markingColor: '#0000cc', colorMode: 'multi' }, colors: ['#aa0000', '#00bb00', '#0000cc'] },
    { name: 'single colour', result: { color: '#aa0000', detailColor: '#00bb00', markingColor: '#0000cc', colorMode: 'single' }, colors: ['#aa0000', '#aa0000', '#aa0000'] },
    { name: 'single with no body colour', result: { color: '', colorMode: 'single' }, colors: [accent, accent, accent] },
    { name: 'no colours at all', result: {}, colors: [accent, '#f2f1ea', '#20231f'] },
    { name: 'a mode other than exactly single', result: { color: '#aa0000', colorMode: 'Single' }, colors: ['#aa0000', '#f2f1ea', '#20231f'] },
    { name: 'colours of any form as given', result: { color: 'tomato', detailColor: 'rgb(1,2,3)', markingColor: '#zzz' }, colors: ['tomato', 'rgb(1,2,3)', '#zzz'] },
  ])('$name', ({ result, colors }) => {
    expect(materialColors(result, accent)).toEqual(colors);
  });
});
