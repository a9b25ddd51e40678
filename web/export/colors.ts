/** Colour texts written into mesh files. */

const hexColor = /^#[0-9a-fA-F]{6}$/;

/** True for a hash sign followed by exactly six hexadecimal digits, in either case. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && hexColor.test(value);
}

/** The colour as given (letter case kept) when it is a six-digit hex colour, else the fallback. */
export function fileColor(value: unknown, fallback: string): string {
  return isHexColor(value) ? value : fallback;
}
