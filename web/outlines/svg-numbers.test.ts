import { describe, expect, it } from 'vitest';
import { readPointPairs, writePointPairs } from './svg-numbers';

const digits = (count: number) => '7'.repeat(count);

describe('readPointPairs', () => {
  it.each<[string, string, [number, number][]]>([
    ['pairs apart by commas and spaces', '0,0 10,0 10 10', [[0, 0], [10, 0], [10, 10]]],
    ['spaces of every kind around one comma', '\n\t1 ,\r2\f3,  4 ', [[1, 2], [3, 4]]],
    ['numbers run together where a sign or a point starts the next', '1-2+3.5.5', [[1, -2], [3.5, 0.5]]],
    ['exponents in either case, with signs', '1e2,-1E-2 .5e+1,5.', [[100, -0.01], [5, 5]]],
    ['an "e" without digits is no exponent and ends the list', '1,2 3e,4', [[1, 2]]],
    ['an odd number at the end', '1,2 3', [[1, 2]]],
    ['a stray character: the pairs before it', '1,2 3,4 x 5,6', [[1, 2], [3, 4]]],
    ['two commas in a row', '1,2,,3,4', [[1, 2]]],
    ['a comma at the end', '1,2 3,4,', [[1, 2], [3, 4]]],
    ['a comma at the start', ',1,2', []],
    ['a lone point or sign', '. 1,2', []],
    ['a number beyond single precision', '1,2 4e38,0', [[1, 2]]],
    ['nothing', '', []],
    ['only spaces', '   ', []],
    ['one long run of digits, too large to be a number', digits(80_000), []],
    ['a pair and then one long run of digits', `1,2 ${digits(80_000)}`, [[1, 2]]],
    ['a long fraction, which is an ordinary number', `0.${digits(80_000)},1`, [[0.7777777777777778, 1]]],
    ['long runs of zeros before and after the point', `${'0'.repeat(50_000)}1,0.${'0'.repeat(50_000)}`, [[1, 0]]],
    ['a long exponent', `1e${digits(50_000)},1`, []],
  ])('%s', (_, text, pairs) => {
    expect(readPointPairs(text)).toEqual(pairs);
  });

  it('reads a megabyte of digits in one pass', () => {
    expect(readPointPairs(digits(1 << 20))).toEqual([]);
    expect(readPointPairs(`0,0 1,0 ${digits(1 << 20)}`)).toEqual([[0, 0], [1, 0]]);
  });
});

describe('writePointPairs', () => {
  it('writes the shortest numbers, each pair joined by a comma and apart by spaces', () => {
    expect(writePointPairs([[0, -0], [1.5, -2e-7], [3e21, 4]])).toBe('0,0 1.5,-2e-7 3e+21,4');
  });

  it('reads back what it writes', () => {
    const pairs: [number, number][] = [[0.1, 0.2], [-1e-300, 123456789.123], [3.4e38, -3.4e38]];
    expect(readPointPairs(writePointPairs(pairs))).toEqual(pairs);
  });
});
