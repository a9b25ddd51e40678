/**
 * Flat outlines of markings and of the stand label, in millimetres: the marking list of a design,
 * the outline sources (prepared outline data, logo mask, built-in bitmap letters) with the
 * characters of a text the chosen source has no glyph for, scaling to the marking's size, the
 * rounded frame outline and the extrusion of outlines into thin prisms.
 * Everything here is pure arithmetic except `extrudeOutline`, which makes a kernel solid.
 */
import type { CrossSection, Manifold, Vec2 } from 'manifold-3d';
import { missingCharacters } from '../web/outlines/font-coverage';
import { outlineFonts, type MarkingType, type OutlineFont } from '../web/model/markings';
import type { DesignParameters } from '../web/model/parameters';
import type { Marking } from '../web/model/markings';
import type { MeshKernel } from './kernel';
import { withSolids, type SolidScope } from './solids';

export const maxBuiltMarkings = 8;
export const maxBitmapTextLength = 12;
export const maxMaskRows = 96;
export const defaultBitmapText = 'BRIVEL';
export const minimumPrismHeight = 0.2;
export const minimumRefineLength = 0.45;

/** A closed polygon without a repeated first point; y grows upwards. */
export type Contour = Vec2[];

/** Rows of 0 and 1 cells, top row first; rows may differ in length. */
export type Bitmap = string[];

/**
 * Contours to be filled as one region. Without groups the even-odd rule fills all contours
 * together; with groups every group is filled by the even-odd rule on its own and the groups are
 * united, so neighbouring glyphs that overlap stay solid where they cross.
 */
export interface OutlineRegion {
  contours: Contour[];
  /** Indices into `contours`, one list per glyph; absent for outlines without glyph grouping. */
  groups?: number[][];
}

export interface MarkingOutline extends OutlineRegion {
  width: number;
  height: number;
  /** Where the contours came from: the prepared outline data, or the bitmap letters or mask. */
  source: 'vectorData' | 'bitmap';
  /**
   * Of a text marking, the characters that source has no glyph for, each once in text order:
   * the font's glyph 0 (a box) stands for them in outline data, the letter "?" in bitmap letters.
   */
  lacking: string[];
}

/**
 * A marking as the worker builds it: the entries of a design's list as they are, or the one
 * marking rebuilt from the legacy keys, whose `frameHeight` is left to the placement's default.
 */
export type MarkingToBuild = Omit<Marking, 'type' | 'frameHeight'> & {
  type: MarkingType;
  frameHeight?: number;
};

/** The fields an outline is made from; the stand label supplies a record of its own. */
export interface OutlineSource {
  type: string;
  text?: unknown;
  logoMask?: unknown;
  vectorData?: unknown;
  /** The font the outline data was made in. */
  font?: unknown;
  size?: unknown;
}

type LegacyMarkingKeys = Pick<
  DesignParameters,
  | 'markingType'
  | 'markingOperation'
  | 'markingText'
  | 'markingLogoMask'
  | 'markingLogoName'
  | 'markingSize'
  | 'markingHeight'
  | 'seamPattern'
>;

/** The markings a design builds, at most eight, in list order. */
export function markingList(
  parameters: LegacyMarkingKeys & { markings?: unknown },
): MarkingToBuild[] {
  if (Array.isArray(parameters.markings)) {
    return (parameters.markings as MarkingToBuild[]).slice(0, maxBuiltMarkings);
  }
  if (parameters.markingType === 'none') return [];
  const withoutSeams = parameters.seamPattern === 'none';
  return [
    {
      id: 'legacy-marking',
      type: parameters.markingType,
      operation: parameters.markingOperation,
      text: parameters.markingText,
      logoMask: parameters.markingLogoMask,
      vectorData: '',
      logoName: parameters.markingLogoName,
      font: 'modern',
      placement: withoutSeams ? 'surface' : 'band',
      size: parameters.markingSize,
      height: parameters.markingHeight,
      bandIndex: 0,
      position: withoutSeams ? 62 : 50,
      latitude: withoutSeams ? 20 : 0,
      rotation: 0,
      framePadding: 3,
    },
  ];
}

function isFinitePoint(point: unknown): point is Vec2 {
  return (
    Array.isArray(point) &&
    point.length === 2 &&
    typeof point[0] === 'number' &&
    typeof point[1] === 'number' &&
    Number.isFinite(point[0]) &&
    Number.isFinite(point[1])
  );
}

/**
 * Reads outline data with its glyph groups. Points that are not two finite numbers are dropped,
 * then contours of fewer than three points; group entries keep only indices of surviving contours.
 */
export function readVectorData(text: unknown): OutlineRegion {
  if (typeof text !== 'string' || text === '') return { contours: [] };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { contours: [] };
  }
  let entries: unknown[];
  let groupEntries: unknown;
  if (Array.isArray(value)) {
    entries = value;
  } else if (typeof value === 'object' && value !== null && Array.isArray((value as { contours?: unknown }).contours)) {
    entries = (value as { contours: unknown[] }).contours;
    groupEntries = (value as { groups?: unknown }).groups;
  } else {
    return { contours: [] };
  }
  const contours: Contour[] = [];
  const keptIndex = new Map<number, number>();
  entries.forEach((entry, index) => {
    if (!Array.isArray(entry)) return;
    const points = entry.filter(isFinitePoint).map((point): Vec2 => [point[0], point[1]]);
    if (points.length < 3) return;
    keptIndex.set(index, contours.length);
    contours.push(points);
  });
  if (!Array.isArray(groupEntries) || groupEntries.length === 0 || contours.length === 0) return { contours };
  const groups: number[][] = [];
  const grouped = new Set<number>();
  for (const entry of groupEntries) {
    if (!Array.isArray(entry)) continue;
    const group: number[] = [];
    for (const index of entry) {
      const kept = typeof index === 'number' && Number.isInteger(index) ? keptIndex.get(index) : undefined;
      if (kept === undefined) continue;
      group.push(kept);
      grouped.add(kept);
    }
    if (group.length > 0) groups.push(group);
  }
  if (groups.length === 0) return { contours };
  // Contours that no group names are filled together, as the bare form would fill them.
  const loose = contours.map((_, index) => index).filter((index) => !grouped.has(index));
  if (loose.length > 0) groups.push(loose);
  return { contours, groups };
}

/** The contours of outline data; none when it is empty, does not parse or has no valid contour. */
export function parseVectorData(text: unknown): Contour[] {
  return readVectorData(text).contours;
}

// 5 × 7 letters: rows top to bottom, leftmost cell first.
export const bitmapFont: Readonly<Record<string, readonly string[]>> = Object.freeze({
  ' ': ['00000', '00000', '00000', '00000', '00000', '00000', '00000'],
  '?': ['01110', '10001', '00001', '00010', '00100', '00000', '00100'],
  A: ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
  B: ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
  C: ['01110', '10001', '10000', '10000', '10000', '10001', '01110'],
  D: ['11110', '10001', '10001', '10001', '10001', '10001', '11110'],
  E: ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
  F: ['11111', '10000', '10000', '11110', '10000', '10000', '10000'],
  G: ['01110', '10001', '10000', '10111', '10001', '10001', '01110'],
  H: ['10001', '10001', '10001', '11111', '10001', '10001', '10001'],
  I: ['01110', '00100', '00100', '00100', '00100', '00100', '01110'],
  J: ['00111', '00010', '00010', '00010', '00010', '10010', '01100'],
  K: ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
  L: ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
  M: ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
  N: ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
  O: ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
  P: ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
  Q: ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
  R: ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
  S: ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
  T: ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
  U: ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
  V: ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
  W: ['10001', '10001', '10001', '10101', '10101', '10101', '01010'],
  X: ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
  Y: ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
  Z: ['11111', '00001', '00010', '00100', '01000', '10000', '11111'],
  '0': ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
  '1': ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
  '2': ['01110', '10001', '00001', '00010', '00100', '01000', '11111'],
  '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
  '4': ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
  '5': ['11111', '10000', '10000', '11110', '00001', '00001', '11110'],
  '6': ['01110', '10000', '10000', '11110', '10001', '10001', '01110'],
  '7': ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
  '8': ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
  '9': ['01110', '10001', '10001', '01111', '00001', '00001', '01110'],
});

export const bitmapGlyphRows = 7;

/** The characters drawn for a text in bitmap letters: upper-cased, its first 12 UTF-16 units. */
export function bitmapCharacters(text: string): string[] {
  return Array.from(text.toUpperCase().slice(0, maxBitmapTextLength));
}

function hasBitmapGlyph(character: string): boolean {
  return Object.hasOwn(bitmapFont, character);
}

/** Upper-cased text in the built-in letters, one empty column between glyphs. */
export function bitmapText(text: string): Bitmap {
  const characters = bitmapCharacters(text);
  const rows: Bitmap = [];
  for (let row = 0; row < bitmapGlyphRows; row += 1) {
    rows.push(
      characters
        .map((character) => (hasBitmapGlyph(character) ? bitmapFont[character] : bitmapFont['?'])[row])
        .join('0'),
    );
  }
  return rows;
}

const maskRow = /^[01]+$/;

/** The bitmap of a marking: its mask rows for a logo, its text in bitmap letters for text. */
export function markingBitmap(marking: OutlineSource): Bitmap {
  if (marking.type === 'logo') {
    if (typeof marking.logoMask !== 'string') return [];
    return marking.logoMask
      .split('/')
      .filter((piece) => maskRow.test(piece))
      .slice(0, maxMaskRows);
  }
  if (marking.type === 'text') return bitmapText(bitmapTextOf(marking));
  return [];
}

/** The text a text marking draws in bitmap letters: trimmed, "BRIVEL" when nothing is left. */
function bitmapTextOf(marking: OutlineSource): string {
  const trimmed = typeof marking.text === 'string' ? marking.text.trim() : '';
  return trimmed.length > 0 ? trimmed : defaultBitmapText;
}

/** The characters of a text that the bitmap letters draw as "?", each once, in text order. */
export function bitmapMissingCharacters(text: string): string[] {
  return [...new Set(bitmapCharacters(text).filter((character) => !hasBitmapGlyph(character)))];
}

/** The outline font of a marking; a key the fonts do not know counts as the default font. */
function outlineFontOf(marking: OutlineSource): OutlineFont {
  const font = marking.font;
  return outlineFonts.find((key) => key === font) ?? 'modern';
}

/** The characters a text marking's outline source has no glyph for. */
function lackingCharacters(marking: OutlineSource, source: MarkingOutline['source']): string[] {
  if (marking.type !== 'text') return [];
  if (source === 'bitmap') return bitmapMissingCharacters(bitmapTextOf(marking));
  return missingCharacters(typeof marking.text === 'string' ? marking.text : '', outlineFontOf(marking));
}

/** How a warning names a character: as itself, or as U+XXXX when it prints nothing of its own. */
export function characterName(character: string): string {
  if (!/^[\p{C}\p{Z}\p{M}\p{Default_Ignorable_Code_Point}]$/u.test(character)) return character;
  const codePoint = character.codePointAt(0) ?? 0;
  return `U+${codePoint.toString(16).toUpperCase().padStart(4, '0')}`;
}

/**
 * The sentence for an outline with characters its source has no glyph for, about `subject` (as
 * 'Marking "…"'); null when it has none.
 */
export function lackingCharactersWarning(subject: string, outline: Pick<MarkingOutline, 'source' | 'lacking'>): string | null {
  if (outline.lacking.length === 0) return null;
  const printedAs = outline.source === 'bitmap' ? 'a question mark' : 'a box';
  return `${subject} has characters the font lacks (${outline.lacking.map(characterName).join(', ')}); each is printed as ${printedAs}.`;
}

/** One counter-clockwise rectangle per horizontal run of inked cells; the grid spans 1 unit. */
export function bitmapToRectangles(bitmap: readonly string[]): Contour[] {
  const rows = bitmap.length;
  const cols = bitmap.reduce((longest, row) => Math.max(longest, row.length), 0);
  if (rows === 0 || cols === 0) return [];
  const cell = 1 / Math.max(rows, cols);
  const rectangles: Contour[] = [];
  bitmap.forEach((row, r) => {
    const yb = (rows / 2 - r - 1) * cell;
    const yt = (rows / 2 - r) * cell;
    let start = -1;
    for (let c = 0; c <= row.length; c += 1) {
      const inked = c < row.length && row[c] === '1';
      if (inked && start < 0) start = c;
      if (!inked && start >= 0) {
        const x0 = (start - cols / 2) * cell;
        const x1 = (c - cols / 2) * cell;
        rectangles.push([
          [x0, yb],
          [x1, yb],
          [x1, yt],
          [x0, yt],
        ]);
        start = -1;
      }
    }
  });
  return rectangles;
}

/** Side of the square that joins two cells touching only at a corner, as a share of a cell. */
export const cornerBridgeShare = 1 / 8;

/**
 * Small squares that join inked cells touching only at a corner. Two
 * cells that meet at a single point make a solid pinched along the edge
 * above that point (four faces on one edge), which no file reader can
 * take apart. Wherever a 2 × 2 block holds exactly two inked cells on a
 * diagonal, a square of `cornerBridgeShare` of a cell is set into one of
 * the two empty cells at the shared corner: it shares an edge with each
 * inked cell, overlaps neither, and stays inside the inked bounds, so the
 * even-odd fill of the rectangles and these squares is their union and
 * the outline keeps its size. Same grid as `bitmapToRectangles`.
 */
export function bitmapCornerBridges(bitmap: readonly string[]): Contour[] {
  const rows = bitmap.length;
  const cols = bitmap.reduce((longest, row) => Math.max(longest, row.length), 0);
  if (rows === 0 || cols === 0) return [];
  const cell = 1 / Math.max(rows, cols);
  const d = cornerBridgeShare * cell;
  const inked = (r: number, c: number) => bitmap[r][c] === '1';
  const bridges: Contour[] = [];
  for (let r = 0; r + 1 < rows; r += 1) {
    for (let c = 0; c + 1 < cols; c += 1) {
      const topLeft = inked(r, c);
      const topRight = inked(r, c + 1);
      const bottomLeft = inked(r + 1, c);
      const bottomRight = inked(r + 1, c + 1);
      if (topLeft === topRight || topLeft === bottomLeft || topLeft !== bottomRight) continue;
      // The shared corner; the square goes into the empty cell above it on the right or the left.
      const x = (c + 1 - cols / 2) * cell;
      const y = (rows / 2 - r - 1) * cell;
      const x0 = topLeft ? x : x - d;
      bridges.push([
        [x0, y],
        [x0 + d, y],
        [x0 + d, y + d],
        [x0, y + d],
      ]);
    }
  }
  return bridges;
}

/**
 * The outline of a marking in millimetres, centred: a text marking's size is its width, a logo's
 * its larger side. None when there is nothing to draw or the size is not a positive number.
 */
export function markingOutline(marking: OutlineSource): MarkingOutline | null {
  const size = marking.size;
  if (typeof size !== 'number' || !Number.isFinite(size) || size <= 0) return null;
  let region = readVectorData(marking.vectorData ?? '');
  const source: MarkingOutline['source'] = region.contours.length > 0 ? 'vectorData' : 'bitmap';
  if (source === 'bitmap') {
    const bitmap = markingBitmap(marking);
    region = { contours: [...bitmapToRectangles(bitmap), ...bitmapCornerBridges(bitmap)] };
  }
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  for (const contour of region.contours) {
    for (const [x, y] of contour) {
      minX = Math.min(minX, x);
      maxX = Math.max(maxX, x);
      minY = Math.min(minY, y);
      maxY = Math.max(maxY, y);
    }
  }
  if (minX > maxX) return null;
  const w0 = Math.max(1e-5, maxX - minX);
  const h0 = Math.max(1e-5, maxY - minY);
  const scale = marking.type === 'text' ? size / w0 : size / Math.max(w0, h0);
  const cx = (minX + maxX) / 2;
  const cy = (minY + maxY) / 2;
  const outline: MarkingOutline = {
    contours: region.contours.map((contour) => contour.map(([x, y]): Vec2 => [(x - cx) * scale, (y - cy) * scale])),
    width: w0 * scale,
    height: h0 * scale,
    source,
    lacking: lackingCharacters(marking, source),
  };
  if (region.groups) outline.groups = region.groups;
  return outline;
}

/** A rounded rectangle centred on the origin: 28 points counter-clockwise, 7 per corner. */
export function roundedRectOutline(width: number, height: number, radius: number): Contour {
  const r = Math.max(0.4, Math.min(radius, width / 2, height / 2));
  const corners: [number, number, number][] = [
    [width / 2 - r, height / 2 - r, 0],
    [-width / 2 + r, height / 2 - r, 90],
    [-width / 2 + r, -height / 2 + r, 180],
    [width / 2 - r, -height / 2 + r, 270],
  ];
  const points: Contour = [];
  for (const [cx, cy, start] of corners) {
    for (let step = 0; step <= 6; step += 1) {
      const angle = ((start + step * 15) * Math.PI) / 180;
      points.push([cx + r * Math.cos(angle), cy + r * Math.sin(angle)]);
    }
  }
  return points;
}

/** Edge length to which marking prisms are refined before they are bent onto a radius r. */
export function markingRefineLength(radius: number): number {
  return Math.max(minimumRefineLength, Math.min(0.85, radius / 55));
}

/** The region of an outline as one kernel cross-section, tracked for release by the caller's scope. */
function outlineSection(kernel: MeshKernel, outline: readonly Contour[] | OutlineRegion, scope: SolidScope): CrossSection {
  const region: OutlineRegion = Array.isArray(outline)
    ? { contours: outline as Contour[] }
    : (outline as OutlineRegion);
  const groups = region.groups?.filter((group) => group.length > 0) ?? [];
  if (groups.length === 0) return scope.track(new kernel.CrossSection(region.contours, 'EvenOdd'));
  const glyphs = groups.map((group) =>
    scope.track(new kernel.CrossSection(group.map((index) => region.contours[index]).filter(Boolean), 'EvenOdd')),
  );
  return scope.track(kernel.CrossSection.union(glyphs));
}

/**
 * A prism of the outline centred on z = 0, its bottom face the outline at full size and its top
 * scaled by `topScale`, refined to edges of about `refineLength` so that it can be bent afterwards.
 * Given a `MarkingOutline` (any `OutlineRegion`) it keeps the outline's glyph grouping; a plain
 * contour list is filled by one even-odd rule. The solid belongs to the caller.
 */
export function extrudeOutline(
  kernel: MeshKernel,
  outline: readonly Contour[] | OutlineRegion,
  height: number,
  refineLength: number,
  topScale: readonly [number, number] = [1, 1],
): Manifold {
  return withSolids((scope) => {
    const section = outlineSection(kernel, outline, scope);
    const prism = scope.track(
      kernel.Manifold.extrude(section, Math.max(minimumPrismHeight, height), 0, 0, [topScale[0], topScale[1]], true),
    );
    // The triangulated caps can hold triangles without area where corners of different contours
    // line up; refining those would set two vertices on one point and pinch the solid there. The
    // kernel's own simplification removes them without moving the surface.
    const clean = scope.track(prism.simplify());
    return clean.refineToLength(Math.max(minimumRefineLength, refineLength));
  });
}
