// Test support: the real marking font files read from the installed packages, in place of the page's fetch.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { parse, type Font } from 'opentype.js';
import { attachKerning } from './kerning';
import type { OutlineFont } from './fonts';
import type { FontFetcher } from './text-outlines';

const files: Record<OutlineFont, string> = {
  modern: '@fontsource/inter/files/inter-latin-600-normal.woff',
  rounded: '@fontsource/nunito/files/nunito-latin-700-normal.woff',
  technical: '@fontsource/space-mono/files/space-mono-latin-700-normal.woff',
};

export function fontBytes(key: OutlineFont): ArrayBuffer {
  const bytes = readFileSync(resolve(process.cwd(), 'node_modules', files[key]));
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

/** Answers a font request path with the matching installed file. */
export const fontFileFetcher: FontFetcher = async (url) => {
  const key = (Object.keys(files) as OutlineFont[]).find((candidate) => url.endsWith(files[candidate].split('/').pop()!));
  if (!key) return { ok: false, arrayBuffer: async () => new ArrayBuffer(0) };
  const bytes = fontBytes(key);
  return { ok: true, arrayBuffer: async () => bytes };
};

const parsed = new Map<OutlineFont, Font>();

/** The parsed font with its kerning, as `loadOutlineFont` yields it. */
export function testFont(key: OutlineFont): Font {
  let font = parsed.get(key);
  if (!font) {
    const bytes = fontBytes(key);
    font = parse(bytes);
    attachKerning(font, bytes);
    parsed.set(key, font);
  }
  return font;
}
