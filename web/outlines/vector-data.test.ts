import { describe, expect, it } from 'vitest';
import { normalizeContours, packVectorData, type OutlineContour } from './vector-data';

const square: OutlineContour = [
  [10, 10],
  [30, 10],
  [30, 30],
  [10, 30],
];
const wide: OutlineContour = [
  [0, 0],
  [40, 0],
  [40, 20],
  [0, 20],
];

describe('normalizeContours', () => {
  it.each([
    ['a square', [square], [-0.5, 0.5], [-0.5, 0.5]],
    ['a shape twice as wide as high', [wide], [-0.5, 0.5], [-0.25, 0.25]],
    ['a vertical line (zero width)', [[[5, 0], [5, 10], [5, 4]]], [0, 0], [-0.5, 0.5]],
  ] as [string, OutlineContour[], [number, number], [number, number]][])(
    '%s fits the unit box centred on the origin',
    (_, contours, [minX, maxX], [minY, maxY]) => {
      const points = normalizeContours(contours).flat();
      expect(Math.min(...points.map((p) => p[0]))).toBeCloseTo(minX, 12);
      expect(Math.max(...points.map((p) => p[0]))).toBeCloseTo(maxX, 12);
      expect(Math.min(...points.map((p) => p[1]))).toBeCloseTo(minY, 12);
      expect(Math.max(...points.map((p) => p[1]))).toBeCloseTo(maxY, 12);
    },
  );

  it('scales all contours together, keeps their structure and leaves the input alone', () => {
    const input = [square, wide];
    const copy = structuredClone(input);
    const result = normalizeContours(input);
    expect(input).toEqual(copy);
    expect(result.map((c) => c.length)).toEqual([4, 4]);
    // Joint box 0..40 × 0..30: scale 1/40, centre (20, 15).
    expect(result[0][0]).toEqual([-0.25, -0.125]);
    expect(result[1][1]).toEqual([0.5, -0.375]);
  });

  it('gives an empty list when there are no points', () => {
    expect(normalizeContours([])).toEqual([]);
    expect(normalizeContours([[], []])).toEqual([]);
  });

  it('treats a single point as an extent of 0.000001', () => {
    expect(normalizeContours([[[3, 4]]])).toEqual([[[0, 0]]]);
  });
});

describe('packVectorData', () => {
  it('writes the bare form without groups and reads back the same numbers', () => {
    const text = packVectorData([wide]);
    expect(text).toBe('[[[-0.5,-0.25],[0.5,-0.25],[0.5,0.25],[-0.5,0.25]]]');
    expect(JSON.parse(text)).toEqual(normalizeContours([wide]));
  });

  it('writes the grouped form with its keys in order and no white space', () => {
    const text = packVectorData([square, wide], [[0], [1]]);
    expect(text.startsWith('{"version":2,"contours":[[[')).toBe(true);
    expect(text.endsWith('],"groups":[[0],[1]]}')).toBe(true);
    expect(text).not.toMatch(/\s/);
    const value = JSON.parse(text);
    expect(Object.keys(value)).toEqual(['version', 'contours', 'groups']);
    expect(value.contours).toEqual(normalizeContours([square, wide]));
  });

  it('round-trips awkward doubles exactly', () => {
    const contour: OutlineContour = [
      [0.1, 1 / 3],
      [1e-7, 2 / 3],
      [Math.PI, Math.E],
    ];
    const expected = normalizeContours([contour]);
    expect(JSON.parse(packVectorData([contour]))).toEqual(expected);
  });

  it('writes an empty list of contours as "[]"', () => {
    expect(packVectorData([])).toBe('[]');
  });
});
