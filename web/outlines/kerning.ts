// Pair kerning as the font's glyph-positioning table defines it. opentype.js reads pair adjustments
// only from plain lookups; Inter keeps most of its kerning in extension lookups, which it skips. This
// reader follows the kern feature of the font's Latin (or default) script through both kinds and
// adds the horizontal advance adjustments of every lookup, as a shaper does.
import { unzlibSync } from 'fflate';
import type { Font, Glyph } from 'opentype.js';

type PairKerning = (left: number, right: number) => number;

const kerningByFont = new WeakMap<Font, PairKerning>();

/** The kerning between two neighbouring glyphs, in font units. */
export function pairKerning(font: Font, left: Glyph, right: Glyph): number {
  const reader = kerningByFont.get(font);
  if (reader) return reader(left.index, right.index);
  return font.getKerningValue(left.index, right.index) || 0;
}

/** Reads the kern feature from the raw font file; fonts without one keep opentype.js's kerning. */
export function attachKerning(font: Font, bytes: ArrayBuffer): void {
  try {
    const gpos = fontTable(new Uint8Array(bytes), 'GPOS');
    const reader = gpos ? gposPairKerning(gpos) : null;
    if (reader) kerningByFont.set(font, reader);
  } catch {
    // A table this reader cannot follow leaves the library's own kerning in place.
  }
}

function tagAt(view: DataView, offset: number): string {
  return String.fromCharCode(
    view.getUint8(offset),
    view.getUint8(offset + 1),
    view.getUint8(offset + 2),
    view.getUint8(offset + 3),
  );
}

/** One table of a WOFF 1.0 or plain sfnt file, decompressed. */
export function fontTable(file: Uint8Array, tag: string): DataView | null {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength);
  const woff = tagAt(view, 0) === 'wOFF';
  const count = view.getUint16(woff ? 12 : 4);
  const recordStart = woff ? 44 : 12;
  const recordSize = woff ? 20 : 16;
  for (let index = 0; index < count; index += 1) {
    const record = recordStart + index * recordSize;
    if (tagAt(view, record) !== tag) continue;
    if (!woff) {
      const offset = view.getUint32(record + 8);
      const length = view.getUint32(record + 12);
      return new DataView(file.buffer, file.byteOffset + offset, length);
    }
    const offset = view.getUint32(record + 4);
    const compressed = view.getUint32(record + 8);
    const length = view.getUint32(record + 12);
    const stored = file.subarray(offset, offset + compressed);
    const data = compressed < length ? unzlibSync(stored) : stored;
    return new DataView(data.buffer, data.byteOffset, data.byteLength);
  }
  return null;
}

function valueRecordSize(format: number): number {
  let size = 0;
  for (let bit = format; bit; bit >>= 1) size += (bit & 1) * 2;
  return size;
}

/** Byte offset of the horizontal advance inside a value record, or -1 when the record has none. */
function xAdvanceOffset(format: number): number {
  if (!(format & 0x0004)) return -1;
  return ((format & 0x0001) ? 2 : 0) + ((format & 0x0002) ? 2 : 0);
}

function coverageIndex(table: DataView, offset: number, glyph: number): number {
  const format = table.getUint16(offset);
  if (format === 1) {
    const count = table.getUint16(offset + 2);
    let low = 0;
    let high = count - 1;
    while (low <= high) {
      const middle = (low + high) >> 1;
      const value = table.getUint16(offset + 4 + middle * 2);
      if (value === glyph) return middle;
      if (value < glyph) low = middle + 1;
      else high = middle - 1;
    }
    return -1;
  }
  if (format === 2) {
    const count = table.getUint16(offset + 2);
    for (let index = 0; index < count; index += 1) {
      const range = offset + 4 + index * 6;
      const start = table.getUint16(range);
      const end = table.getUint16(range + 2);
      if (glyph >= start && glyph <= end) return table.getUint16(range + 4) + glyph - start;
    }
  }
  return -1;
}

function glyphClass(table: DataView, offset: number, glyph: number): number {
  const format = table.getUint16(offset);
  if (format === 1) {
    const start = table.getUint16(offset + 2);
    const count = table.getUint16(offset + 4);
    return glyph >= start && glyph < start + count ? table.getUint16(offset + 6 + (glyph - start) * 2) : 0;
  }
  if (format === 2) {
    const count = table.getUint16(offset + 2);
    for (let index = 0; index < count; index += 1) {
      const range = offset + 4 + index * 6;
      if (glyph >= table.getUint16(range) && glyph <= table.getUint16(range + 2)) return table.getUint16(range + 4);
    }
  }
  return 0;
}

/** The advance adjustment of one pair-positioning subtable, or null when the pair is not in it. */
function pairAdjustment(table: DataView, subtable: number, left: number, right: number): number | null {
  const format = table.getUint16(subtable);
  const covered = coverageIndex(table, subtable + table.getUint16(subtable + 2), left);
  if (covered < 0) return null;
  const format1 = table.getUint16(subtable + 4);
  const format2 = table.getUint16(subtable + 6);
  const advanceAt = xAdvanceOffset(format1);
  if (format === 1) {
    const pairSet = subtable + table.getUint16(subtable + 10 + covered * 2);
    const count = table.getUint16(pairSet);
    const recordSize = 2 + valueRecordSize(format1) + valueRecordSize(format2);
    for (let index = 0; index < count; index += 1) {
      const record = pairSet + 2 + index * recordSize;
      if (table.getUint16(record) === right) return advanceAt < 0 ? 0 : table.getInt16(record + 2 + advanceAt);
    }
    return null;
  }
  if (format === 2) {
    const class1 = glyphClass(table, subtable + table.getUint16(subtable + 8), left);
    const class2 = glyphClass(table, subtable + table.getUint16(subtable + 10), right);
    const class1Count = table.getUint16(subtable + 12);
    const class2Count = table.getUint16(subtable + 14);
    if (class1 >= class1Count || class2 >= class2Count) return null;
    const recordSize = valueRecordSize(format1) + valueRecordSize(format2);
    const record = subtable + 16 + (class1 * class2Count + class2) * recordSize;
    return advanceAt < 0 ? 0 : table.getInt16(record + advanceAt);
  }
  return null;
}

/** Offsets of the pair-positioning subtables of each kern lookup, in lookup-list order. */
function kernLookups(table: DataView): number[][] {
  const scriptList = table.getUint16(4);
  const featureList = table.getUint16(6);
  const lookupList = table.getUint16(8);
  const scripts = new Map<string, number>();
  const scriptCount = table.getUint16(scriptList);
  for (let index = 0; index < scriptCount; index += 1) {
    const record = scriptList + 2 + index * 6;
    scripts.set(tagAt(table, record), scriptList + table.getUint16(record + 4));
  }
  const script = scripts.get('latn') ?? scripts.get('DFLT');
  if (script === undefined) return [];
  const langSysOffset = table.getUint16(script);
  if (langSysOffset === 0) return [];
  const langSys = script + langSysOffset;
  const lookupIndices = new Set<number>();
  const featureCount = table.getUint16(langSys + 4);
  for (let index = 0; index < featureCount; index += 1) {
    const featureIndex = table.getUint16(langSys + 6 + index * 2);
    const record = featureList + 2 + featureIndex * 6;
    if (tagAt(table, record) !== 'kern') continue;
    const feature = featureList + table.getUint16(record + 4);
    const count = table.getUint16(feature + 2);
    for (let k = 0; k < count; k += 1) lookupIndices.add(table.getUint16(feature + 4 + k * 2));
  }
  const lookups: number[][] = [];
  for (const lookupIndex of [...lookupIndices].sort((a, b) => a - b)) {
    const lookup = lookupList + table.getUint16(lookupList + 2 + lookupIndex * 2);
    const type = table.getUint16(lookup);
    const count = table.getUint16(lookup + 4);
    const subtables: number[] = [];
    for (let k = 0; k < count; k += 1) {
      let subtable = lookup + table.getUint16(lookup + 6 + k * 2);
      let subtableType = type;
      if (type === 9) {
        subtableType = table.getUint16(subtable + 2);
        subtable += table.getUint32(subtable + 4);
      }
      if (subtableType === 2) subtables.push(subtable);
    }
    if (subtables.length > 0) lookups.push(subtables);
  }
  return lookups;
}

function gposPairKerning(table: DataView): PairKerning | null {
  const lookups = kernLookups(table);
  if (lookups.length === 0) return null;
  return (left, right) => {
    let total = 0;
    for (const subtables of lookups) {
      for (const subtable of subtables) {
        const value = pairAdjustment(table, subtable, left, right);
        if (value !== null) {
          total += value;
          break;
        }
      }
    }
    return total;
  };
}
