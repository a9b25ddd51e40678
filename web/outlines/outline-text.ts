// The text the outline builder lays out, shared by the builder and by the worker's check of which
// characters a font lacks: no font is loaded here.

export const maxOutlineTextLength = 24;
export const defaultOutlineText = 'BRIVEL';

/**
 * The characters laid out for a text, one glyph each: trimmed, its first 24 UTF-16 units (a pair
 * cut in two leaves its first half as a character of its own), "BRIVEL" when nothing is left.
 */
export function outlineCharacters(text: string): string[] {
  const trimmed = text.trim().slice(0, maxOutlineTextLength);
  return Array.from(trimmed.length > 0 ? trimmed : defaultOutlineText);
}
