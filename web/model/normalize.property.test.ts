import { describe, expect, it } from 'vitest';
import { maxCustomBands, type CustomBand, type Marking } from './markings';
import { normalizeParameters, recordVersionKey, upgradeStoredParameters } from './normalize';
import { parameterKeys, type DesignParameters } from './parameters';

/** Small seeded generator (mulberry32), so every failure can be replayed. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n: number) => Math.floor(next() * n);
  const pick = <T>(items: readonly T[]): T => items[int(items.length)];
  return { next, int, pick };
}
type Random = ReturnType<typeof random>;

const words = [
  'ball', 'stand', 'sphere', 'rugby', 'lattice', 'perforated', 'solid', 'shell', 'hexagons', 'triangles', 'dots',
  'spikes', 'none', 'custom', 'tennis', 'football', 'basketball', 'volleyball', 'baseball', 'golf', 'ping-pong',
  'single', 'multi', 'text', 'logo', 'raised', 'engraved', 'rounded', 'technical', 'square', 'octagon', 'band',
  'surface', '', ' ', '12', '-3', 'NaN', 'Infinity', '__proto__', 'constructor', 'BRIVEL'.repeat(6), '\u{1F3C0}'.repeat(13),
];
const specialNumbers = [0, -0, 1, -1, 0.5, 2.5, -2.5, 18, 96, 100, 1e308, -1e308, 5e-324, 1e21, 2 ** 53];
const markingFields = [
  'id', 'type', 'operation', 'text', 'logoMask', 'vectorData', 'logoName', 'font', 'placement', 'size', 'height',
  'bandIndex', 'position', 'latitude', 'rotation', 'framePadding', 'frameHeight',
];
const bandFields = ['id', 'rotation', 'tilt', 'curveAngle', 'curvature'];
const oddKeys = ['__proto__', 'constructor', 'prototype', 'toString', 'hasOwnProperty', '0', '7', 'extra', recordVersionKey];

function randomNumber(r: Random): number {
  return r.next() < 0.4 ? r.pick(specialNumbers) : (r.next() - 0.5) * 10 ** r.int(5);
}

function randomValue(r: Random, depth: number): unknown {
  switch (r.int(depth > 0 ? 8 : 5)) {
    case 0: return null;
    case 1: return r.next() < 0.5;
    case 2: return randomNumber(r);
    case 3: return r.pick(words);
    case 4: return Math.round(randomNumber(r));
    case 5: return Array.from({ length: r.int(5) }, () => randomValue(r, depth - 1));
    case 6: return randomRecord(r, [...markingFields, ...bandFields], depth - 1);
    default: return randomRecord(r, oddKeys, depth - 1);
  }
}

/** An object with some of `keys` and some odd ones, defined as data (as JSON.parse does). */
function randomRecord(r: Random, keys: readonly string[], depth: number, size = 8): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  const count = r.int(size + 1);
  for (let i = 0; i < count; i += 1) {
    const key = r.next() < 0.85 ? r.pick(keys) : r.pick(oddKeys);
    Object.defineProperty(record, key, {
      value: randomValue(r, depth), enumerable: true, writable: true, configurable: true,
    });
  }
  return record;
}

function randomList(r: Random, fields: readonly string[]): unknown {
  if (r.next() < 0.15) return randomValue(r, 1);
  return Array.from({ length: r.int(12) }, () => (r.next() < 0.85 ? randomRecord(r, fields, 1, fields.length + 2) : randomValue(r, 1)));
}

function randomStored(r: Random): unknown {
  const shape = r.next();
  if (shape < 0.05) return randomValue(r, 2);
  const record = randomRecord(r, [...parameterKeys, ...oddKeys], 2, parameterKeys.length + 8);
  if (r.next() < 0.6) record.markings = randomList(r, markingFields);
  if (r.next() < 0.6) record.customBands = randomList(r, bandFields);
  // Stored records come from JSON text.
  return JSON.parse(JSON.stringify(shape < 0.1 ? [record, randomValue(r, 1)] : record));
}

// Plain checks: thousands of expect() calls would dominate the run time.
function check(condition: boolean, what: string): void {
  if (!condition) throw new Error(`broken: ${what}`);
}
const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);
const oneOf = (value: unknown, values: readonly unknown[]) => values.includes(value);
const within = (value: unknown, min: number, max: number) =>
  typeof value === 'number' && Number.isFinite(value) && value >= min - 1e-9 && value <= max + 1e-9;
const uniqueIds = (entries: readonly { id: string }[]) => new Set(entries.map((entry) => entry.id)).size === entries.length;

function checkMarking(marking: Marking) {
  check(sameList(Object.keys(marking), markingFields), 'marking fields');
  check(oneOf(marking.type, ['text', 'logo']), 'marking type');
  check(oneOf(marking.operation, ['raised', 'engraved']), 'marking operation');
  check(oneOf(marking.font, ['modern', 'rounded', 'technical']), 'marking font');
  check(oneOf(marking.placement, ['band', 'surface']), 'marking placement');
  for (const key of ['id', 'text', 'logoMask', 'vectorData', 'logoName'] as const) {
    check(typeof marking[key] === 'string', `marking ${key}`);
  }
  check(Number.isFinite(marking.size) && Number.isFinite(marking.height), 'marking size and height');
  check(Number.isInteger(marking.bandIndex) && marking.bandIndex >= 0, 'marking bandIndex');
  check(within(marking.position, 0, 100), 'marking position');
  check(within(marking.latitude, -75, 75), 'marking latitude');
  check(within(marking.rotation, -180, 180), 'marking rotation');
  check(within(marking.framePadding, 1, 20), 'marking framePadding');
  check(within(marking.frameHeight, 0, 4), 'marking frameHeight');
}

function checkBand(band: CustomBand) {
  check(sameList(Object.keys(band), bandFields), 'band fields');
  check(typeof band.id === 'string', 'band id');
  check(within(band.rotation, -180, 180) && within(band.tilt, -90, 90), 'band rotation and tilt');
  check(within(band.curveAngle, -180, 180) && within(band.curvature, 0, 100), 'band curve');
}

function checkGuarded(result: DesignParameters, stored: unknown) {
  // Integer-like keys (positions of a stored array) always enumerate first in JavaScript.
  const keys = Object.keys(result).filter((key) => !/^\d+$/.test(key));
  check(sameList(keys.slice(0, 54), parameterKeys), 'key order');
  check(!keys.some((key) => oneOf(key, ['__proto__', 'constructor', 'prototype'])), 'unsafe keys dropped');
  check(Object.getPrototypeOf(result) === Object.prototype, 'prototype');

  check(oneOf(result.designKind, ['ball', 'stand']), 'designKind');
  check(oneOf(result.shape, ['sphere', 'rugby']), 'shape');
  check(oneOf(result.colorMode, ['single', 'multi']), 'colorMode');
  check(oneOf(result.standBaseShape, ['circle', 'square', 'octagon']), 'standBaseShape');
  check(oneOf(result.standTextFont, ['modern', 'rounded', 'technical']), 'standTextFont');
  check(oneOf(result.standTextOperation, ['raised', 'engraved']), 'standTextOperation');
  check(typeof result.keychainEnabled === 'boolean', 'keychainEnabled');
  check(typeof result.standText === 'string' && result.standText.length <= 24, 'standText');
  check(typeof result.standTextVectorData === 'string', 'standTextVectorData');
  check(within(result.rugbyAspectRatio, 1.2, 1.8), 'rugbyAspectRatio');
  check(Number.isInteger(result.baseballStitchDensity) && within(result.baseballStitchDensity, 18, 96), 'baseballStitchDensity');
  check(within(result.baseballStitchThickness, 0.3, 2), 'baseballStitchThickness');
  check(within(result.standBallDiameter, 20, 300), 'standBallDiameter');
  check(within(result.standBaseSize, 30, 320), 'standBaseSize');
  check(within(result.standHeight, 6, 100), 'standHeight');
  const socketLimit = Math.min(60, Math.max(1, result.standHeight - 1.2), result.standBallDiameter / 2);
  check(within(result.standSocketDepth, 1, socketLimit), 'standSocketDepth');
  check(within(result.standClearance, 0, 3), 'standClearance');
  check(within(result.standTextSize, 6, 100), 'standTextSize');
  check(within(result.standTextDepth, 0.2, 4), 'standTextDepth');
  const outer = result.keychainOuterDiameter;
  check(within(outer, 6, 24), 'keychainOuterDiameter');
  check(within(result.keychainHoleDiameter, 2.5, Math.min(18, outer - 1.6)), 'keychainHoleDiameter');
  const ring = (outer - result.keychainHoleDiameter) / 2;
  check(within(result.keychainSurfaceOffset, -8, Math.min(4, Math.max(0.2, 0.32 * ring))), 'keychainSurfaceOffset');
  check(within(result.keychainRoundness, 0, 100), 'keychainRoundness');
  check(within(result.keychainRotation, -180, 180), 'keychainRotation');

  check(Array.isArray(result.customBands) && result.customBands.length <= maxCustomBands, 'customBands');
  result.customBands.forEach(checkBand);
  check(uniqueIds(result.customBands), 'band ids unique');
  check(Array.isArray(result.markings), 'markings');
  result.markings.forEach(checkMarking);
  check(uniqueIds(result.markings), 'marking ids unique');

  const storedRecord = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  if (Array.isArray(storedRecord.markings)) check(result.markings.length === storedRecord.markings.length, 'markings kept');
  if (!Object.hasOwn(storedRecord, 'cellFrequency')) {
    check(Number.isInteger(result.cellFrequency) && within(result.cellFrequency, 1, 8), 'derived cellFrequency');
  }
}

describe('normalizing random stored values', () => {
  it.each([1, 2, 3, 4])('never throws and always gives a guarded record (seed %i)', (seed) => {
    const r = random(seed);
    for (let run = 0; run < 600; run += 1) {
      const stored = randomStored(r);
      const before = JSON.stringify(stored);
      let result: DesignParameters | undefined;
      try {
        result = upgradeStoredParameters(stored);
        checkGuarded(result, stored);
        checkGuarded(normalizeParameters(stored), stored);
        check(JSON.stringify(stored) === before, 'input unchanged');
        // A normalised record is read back as itself after a save.
        const saved = JSON.parse(JSON.stringify(result));
        check(JSON.stringify(normalizeParameters(saved)) === JSON.stringify(saved), 'stable after a save');
      } catch (error) {
        throw new Error(`seed ${seed}, run ${run}, stored ${before}: ${String(error)}`);
      }
    }
    expect(({} as Record<string, unknown>).id).toBeUndefined();
  });
});
