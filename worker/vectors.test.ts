import { describe, expect, it } from 'vitest';
import { crossProduct, normalizeVector, slerpUnit, vectorLength } from './vectors';

describe('vectors', () => {
  it.each([
    [[0, 0, 0], [0, 0, 0]],
    [[3, 0, 4], [0.6, 0, 0.8]],
    [[1e200, 0, 1e200], [Math.SQRT1_2, 0, Math.SQRT1_2]],
    [[1e-200, 0, 0], [1, 0, 0]],
  ])('normalizes %j without overflow or underflow', (input, expected) => {
    const result = normalizeVector(input);
    result.forEach((value, i) => expect(value).toBeCloseTo(expected[i], 12));
  });

  it('measures huge vectors without overflow', () => {
    expect(vectorLength([3e300, 4e300, 0])).toBeCloseTo(5e300, -290);
  });

  it('crosses right-handed', () => {
    expect(crossProduct([1, 0, 0], [0, 1, 0])).toEqual([0, 0, 1]);
    expect(crossProduct([0, 1, 0], [1, 0, 0])).toEqual([0, 0, -1]);
  });

  describe('slerpUnit', () => {
    it('returns the first direction, normalised, for nearly equal inputs', () => {
      expect(slerpUnit([0, 0, 2], [1e-6, 0, 1], 0.5)).toEqual([0, 0, 1]);
    });

    it.each([0, 0.25, 0.5, 1])('follows the great circle at t = %d', (t) => {
      const [x, y, z] = slerpUnit([1, 0, 0], [0, 1, 0], t);
      expect(x).toBeCloseTo(Math.cos((t * Math.PI) / 2), 12);
      expect(y).toBeCloseTo(Math.sin((t * Math.PI) / 2), 12);
      expect(z).toBe(0);
    });

    it('clamps a dot product just beyond one', () => {
      const a = normalizeVector([1, 1, 1]);
      expect(slerpUnit(a, [a[0] * (1 + 1e-16), a[1], a[2]], 0.3).every(Number.isFinite)).toBe(true);
    });
  });
});
