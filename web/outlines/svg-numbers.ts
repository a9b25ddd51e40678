// Number lists of SVG attributes read left to right in one pass, character by character, as web
// engines read them: no pattern ever runs over the text, so a run of digits of any length costs
// time in proportion to its length.

/** The largest magnitude a web engine keeps in an SVG number (single precision). */
const largestSvgNumber = 3.4028234663852886e38;

const isDigit = (code: number) => code >= 48 && code <= 57;
const isSpace = (code: number) => code === 0x20 || code === 0x09 || code === 0x0a || code === 0x0d || code === 0x0c;

/** Where the number starting at `start` ends, or -1 when no number starts there. */
function numberEnd(text: string, start: number): number {
  let i = start;
  const at = (index: number) => text.charCodeAt(index);
  if (at(i) === 0x2b || at(i) === 0x2d) i += 1;
  const integerStart = i;
  while (isDigit(at(i))) i += 1;
  let digits = i - integerStart;
  if (at(i) === 0x2e) {
    const fractionStart = i + 1;
    let j = fractionStart;
    while (isDigit(at(j))) j += 1;
    digits += j - fractionStart;
    // "1." is a number; a lone "." is not.
    if (digits > 0) i = j;
  }
  if (digits === 0) return -1;
  if (at(i) === 0x65 || at(i) === 0x45) {
    let j = i + 1;
    if (at(j) === 0x2b || at(j) === 0x2d) j += 1;
    const exponentStart = j;
    while (isDigit(at(j))) j += 1;
    if (j > exponentStart) i = j;
  }
  return i;
}

/**
 * The coordinate pairs of a `points` list, read as browsers read it: numbers apart by spaces, at
 * most one comma, or nothing where a sign or a point starts the next one. Reading stops at the
 * first fault (a character that is no number, a number out of range, a comma too many) and keeps
 * the pairs before it; an odd number at the end is no pair.
 */
export function readPointPairs(text: string): [number, number][] {
  const pairs: [number, number][] = [];
  let pending: number | undefined;
  let i = 0;
  while (i < text.length && isSpace(text.charCodeAt(i))) i += 1;
  while (i < text.length) {
    const end = numberEnd(text, i);
    if (end < 0) break;
    const value = Number(text.slice(i, end));
    if (!(Math.abs(value) <= largestSvgNumber)) break;
    if (pending === undefined) pending = value;
    else {
      pairs.push([pending, value]);
      pending = undefined;
    }
    i = end;
    while (i < text.length && isSpace(text.charCodeAt(i))) i += 1;
    if (text.charCodeAt(i) === 0x2c) {
      i += 1;
      while (i < text.length && isSpace(text.charCodeAt(i))) i += 1;
      if (i === text.length) break;
    }
  }
  return pairs;
}

/** A `points` list of the pairs in the plainest form: shortest numbers, "x,y" apart by spaces. */
export function writePointPairs(pairs: readonly (readonly [number, number])[]): string {
  return pairs.map(([x, y]) => `${x},${y}`).join(' ');
}
