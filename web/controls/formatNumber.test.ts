import { describe, expect, it } from 'vitest';
import { formatNumber } from './formatNumber';

describe('formatNumber', () => {
  it.each([
    // value, digits, locale, text
    [72, 1, 'en', '72'],
    [47.368, 1, 'en', '47.4'],
    [47.368, 1, 'de', '47,4'],
    [12345, 0, 'en', '12,345'],
    [12345, 0, 'de', '12.345'],
    [12345.6, 0, 'en', '12,346'],
    [1234567.891, 2, 'de', '1.234.567,89'],
    [1.52, 2, 'en', '1.52'],
    [1.5, 2, 'de', '1,5'],
    [71.96, 1, 'en', '72'],
    // half away from zero, on the number as written
    [2.25, 1, 'en', '2.3'],
    [-2.25, 1, 'en', '-2.3'],
    [0.15, 1, 'en', '0.2'],
    [1.005, 2, 'en', '1.01'],
    [2.5, 0, 'en', '3'],
    [-2.5, 0, 'de', '-3'],
    [-0.5, 0, 'en', '-1'],
    // no negative zero
    [-0.04, 1, 'en', '0'],
    [-0.4, 0, 'de', '0'],
    [-0, 1, 'en', '0'],
    [-0.0004, 2, 'de', '0'],
    [-0.06, 1, 'en', '-0.1'],
  ])('%s with %s digits in %s reads %s', (value, digits, locale, text) => {
    expect(formatNumber(value, digits, locale)).toBe(text);
  });

  it('defaults to one fraction digit', () => {
    expect(formatNumber(3.14159, undefined, 'en')).toBe('3.1');
  });

  it('uses the default locale when none is given', () => {
    expect(formatNumber(12345.67)).toBe(new Intl.NumberFormat(undefined, { maximumFractionDigits: 1 }).format(12345.67));
  });
});
