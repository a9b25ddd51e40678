// Text to outline data: glyph outlines of the marking fonts laid out with their advances and kerning.
import { parse as parseFont, type Font, type Glyph, type PathCommand } from 'opentype.js';
import { markingFonts, type OutlineFont } from './fonts';
import { attachKerning, pairKerning } from './kerning';
import { outlineCharacters } from './outline-text';
import { packVectorData, type OutlineContour, type OutlinePoint, type VectorData } from './vector-data';

/** Glyphs are laid out at this many units per em. */
export const outlineLayoutSize = 100;
export const quadraticSegmentPoints = 12;
export const cubicSegmentPoints = 16;

export const fontLoadFailedMessage = 'Could not load the selected font.';

/** What a font request needs of a response; the platform's fetch satisfies it. */
export interface FontResponse {
  ok: boolean;
  arrayBuffer(): Promise<ArrayBuffer>;
}
export type FontFetcher = (url: string) => Promise<FontResponse>;

const fetchFromPage: FontFetcher = (url) => fetch(url);

/** One entry per font key: the pending or finished load. Failed loads are dropped again. */
const fontCache = new Map<OutlineFont, Promise<Font>>();

async function fetchAndParse(key: OutlineFont, fetchFont: FontFetcher): Promise<Font> {
  const response = await fetchFont(markingFonts[key].url);
  if (!response.ok) throw new Error(fontLoadFailedMessage);
  const bytes = await response.arrayBuffer();
  const font = parseFont(bytes);
  attachKerning(font, bytes);
  return font;
}

/**
 * The parsed font of a key, loaded once per page and shared by everyone who asks while it loads.
 * A failed load rejects for every request that shared it, then leaves the cache so that the next
 * request tries again. `fetchFont` is used only when a load starts.
 */
export function loadOutlineFont(key: OutlineFont, fetchFont: FontFetcher = fetchFromPage): Promise<Font> {
  const cached = fontCache.get(key);
  if (cached) return cached;
  const load = fetchAndParse(key, fetchFont);
  fontCache.set(key, load);
  load.catch(() => {
    if (fontCache.get(key) === load) fontCache.delete(key);
  });
  return load;
}

/** Outline data of a text in one of the marking fonts; rejects with the font's load error. */
export async function textToVectorData(
  text: string,
  key: OutlineFont,
  fetchFont: FontFetcher = fetchFromPage,
): Promise<VectorData> {
  const font = await loadOutlineFont(key, fetchFont);
  return glyphsToVectorData(text, font);
}

export function quadraticBezierPoint(p0: OutlinePoint, p1: OutlinePoint, p2: OutlinePoint, t: number): OutlinePoint {
  const u = 1 - t;
  const a = u * u;
  const b = 2 * u * t;
  const c = t * t;
  return [a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]];
}

export function cubicBezierPoint(
  p0: OutlinePoint,
  p1: OutlinePoint,
  p2: OutlinePoint,
  p3: OutlinePoint,
  t: number,
): OutlinePoint {
  const u = 1 - t;
  const a = u * u * u;
  const b = 3 * u * u * t;
  const c = 3 * u * t * t;
  const d = t * t * t;
  return [
    a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1],
  ];
}

/** Flattens the drawing commands of one glyph into closed point contours (curves sampled evenly). */
export function pathToContours(commands: readonly PathCommand[]): OutlineContour[] {
  const contours: OutlineContour[] = [];
  let contour: OutlineContour = [];
  let current: OutlinePoint = [0, 0];
  const close = () => {
    if (contour.length >= 3) contours.push(contour);
    contour = [];
  };
  for (const command of commands) {
    switch (command.type) {
      case 'M':
        close();
        current = [command.x, command.y];
        contour.push(current);
        break;
      case 'L':
        current = [command.x, command.y];
        contour.push(current);
        break;
      case 'Q': {
        const p0 = current;
        const p1: OutlinePoint = [command.x1, command.y1];
        const p2: OutlinePoint = [command.x, command.y];
        for (let k = 1; k <= quadraticSegmentPoints; k += 1) {
          contour.push(quadraticBezierPoint(p0, p1, p2, k / quadraticSegmentPoints));
        }
        current = p2;
        break;
      }
      case 'C': {
        const p0 = current;
        const p1: OutlinePoint = [command.x1, command.y1];
        const p2: OutlinePoint = [command.x2, command.y2];
        const p3: OutlinePoint = [command.x, command.y];
        for (let k = 1; k <= cubicSegmentPoints; k += 1) {
          contour.push(cubicBezierPoint(p0, p1, p2, p3, k / cubicSegmentPoints));
        }
        current = p3;
        break;
      }
      default:
        close();
    }
  }
  close();
  return contours;
}

function advanceOf(glyph: Glyph, scale: number): number {
  const advance = glyph.advanceWidth;
  return typeof advance === 'number' && Number.isFinite(advance) ? advance * scale : outlineLayoutSize;
}

export interface TextLayout {
  /** Glyph contours at 100 units per em, +y up, the pen starting at the origin. */
  contours: OutlineContour[];
  /** The indices of each inked glyph's contours, in text order. */
  groups: number[][];
}

/** Lays out a trimmed text glyph by glyph: one glyph per code point, no shaping. */
export function layoutText(text: string, font: Font): TextLayout {
  const scale = outlineLayoutSize / font.unitsPerEm;
  const glyphs = outlineCharacters(text).map((character) => font.charToGlyph(character));
  const contours: OutlineContour[] = [];
  const groups: number[][] = [];
  let penX = 0;
  glyphs.forEach((glyph, index) => {
    const path = glyph.getPath(penX, 0, outlineLayoutSize, undefined, font);
    const glyphContours = pathToContours(path.commands);
    if (glyphContours.length > 0) {
      const group: number[] = [];
      for (const contour of glyphContours) {
        group.push(contours.length);
        contours.push(contour.map(([x, y]): OutlinePoint => [x, -y]));
      }
      groups.push(group);
    }
    penX += advanceOf(glyph, scale);
    const next = glyphs[index + 1];
    if (next) penX += pairKerning(font, glyph, next) * scale;
  });
  return { contours, groups };
}

/** The outline data of a text: its laid-out glyphs, normalised, one group per inked glyph. */
export function glyphsToVectorData(text: string, font: Font): VectorData {
  const { contours, groups } = layoutText(text, font);
  return packVectorData(contours, groups);
}
