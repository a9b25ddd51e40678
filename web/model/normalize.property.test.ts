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
function randomRecord(r: Random, keys: readonly string[], depth: number): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  const count = r.int(keys.length + 3);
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
  return Array.from({ length: r.int(12) }, () => (r.next() < 0.85 ? randomRecord(r, fields, 1) : randomValue(r, 1)));
}

function randomStored(r: Random): unknown {
  const shape = r.next();
  if (shape < 0.05) return randomValue(r, 2);
  const record = randomRecord(r, [...parameterKeys, ...oddKeys], 2);
  if (r.next() < 0.6) record.markings = randomList(r, markingFields);
  if (r.next() < 0.6) record.customBands = randomList(r, bandFields);
  // Stored records come from JSON text.
  return JSON.parse(JSON.stringify(shape < 0.1 ? [record, randomValue(r, 1)] : record));
}

const within = (value: unknown, min: number, max: number) =>
  typeof value === 'number' && Number.isFinite(value) && value >= min - 1e-9 && value <= max + 1e-9;

function expectMarking(marking: Marking) {
  expect(Object.keys(marking)).toEqual(markingFields);
  expect(['text', 'logo']).toContain(marking.type);
  expect(['raised', 'engraved']).toContain(marking.operation);
  expect(['modern', 'rounded', 'technical']).toContain(marking.font);
  expect(['band', 'surface']).toContain(marking.placement);
  for (const key of ['id', 'text', 'logoMask', 'vectorData', 'logoName'] as const) {
    expect(typeof marking[key]).toBe('string');
  }
  expect(Number.isFinite(marking.size) && Number.isFinite(marking.height)).toBe(true);
  expect(Number.isInteger(marking.bandIndex) && marking.bandIndex >= 0).toBe(true);
  expect(within(marking.position, 0, 100)).toBe(true);
  expect(within(marking.latitude, -75, 75)).toBe(true);
  expect(within(marking.rotation, -180, 180)).toBe(true);
  expect(within(marking.framePadding, 1, 20)).toBe(true);
  expect(within(marking.frameHeight, 0, 4)).toBe(true);
}

function expectBand(band: CustomBand) {
  expect(Object.keys(band)).toEqual(bandFields);
  expect(typeof band.id).toBe('string');
  expect(within(band.rotation, -180, 180) && within(band.tilt, -90, 90)).toBe(true);
  expect(within(band.curveAngle, -180, 180) && within(band.curvature, 0, 100)).toBe(true);
}

function expectGuarded(result: DesignParameters, stored: unknown) {
  const keys = Object.keys(result).filter((key) => !/^\d+$/.test(key));
  expect(keys.slice(0, 54)).toEqual(parameterKeys);
  expect(keys).not.toContain('__proto__');
  expect(keys).not.toContain('constructor');
  expect(keys).not.toContain('prototype');
  expect(Object.getPrototypeOf(result)).toBe(Object.prototype);

  expect(['ball', 'stand']).toContain(result.designKind);
  expect(['sphere', 'rugby']).toContain(result.shape);
  expect(['single', 'multi']).toContain(result.colorMode);
  expect(['circle', 'square', 'octagon']).toContain(result.standBaseShape);
  expect(['modern', 'rounded', 'technical']).toContain(result.standTextFont);
  expect(['raised', 'engraved']).toContain(result.standTextOperation);
  expect(typeof result.keychainEnabled).toBe('boolean');
  expect(typeof result.standText === 'string' && result.standText.length <= 24).toBe(true);
  expect(typeof result.standTextVectorData).toBe('string');
  expect(within(result.rugbyAspectRatio, 1.2, 1.8)).toBe(true);
  expect(Number.isInteger(result.baseballStitchDensity) && within(result.baseballStitchDensity, 18, 96)).toBe(true);
  expect(within(result.baseballStitchThickness, 0.3, 2)).toBe(true);
  expect(within(result.standBallDiameter, 20, 300)).toBe(true);
  expect(within(result.standBaseSize, 30, 320)).toBe(true);
  expect(within(result.standHeight, 6, 100)).toBe(true);
  expect(within(result.standSocketDepth, 1, Math.min(60, Math.max(1, result.standHeight - 1.2), result.standBallDiameter / 2))).toBe(true);
  expect(within(result.standClearance, 0, 3)).toBe(true);
  expect(within(result.standTextSize, 6, 100)).toBe(true);
  expect(within(result.standTextDepth, 0.2, 4)).toBe(true);
  const outer = result.keychainOuterDiameter;
  expect(within(outer, 6, 24)).toBe(true);
  expect(within(result.keychainHoleDiameter, 2.5, Math.min(18, outer - 1.6))).toBe(true);
  const ring = (outer - result.keychainHoleDiameter) / 2;
  expect(within(result.keychainSurfaceOffset, -8, Math.min(4, Math.max(0.2, 0.32 * ring)))).toBe(true);
  expect(within(result.keychainRoundness, 0, 100)).toBe(true);
  expect(within(result.keychainRotation, -180, 180)).toBe(true);

  expect(Array.isArray(result.customBands) && result.customBands.length <= maxCustomBands).toBe(true);
  result.customBands.forEach(expectBand);
  expect(new Set(result.customBands.map((band) => band.id)).size).toBe(result.customBands.length);
  expect(Array.isArray(result.markings)).toBe(true);
  result.markings.forEach(expectMarking);
  expect(new Set(result.markings.map((marking) => marking.id)).size).toBe(result.markings.length);

  const storedMarkings = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>).markings : undefined;
  if (Array.isArray(storedMarkings)) expect(result.markings).toHaveLength(storedMarkings.length);
  if (!(typeof stored === 'object' && stored !== null && Object.hasOwn(stored, 'cellFrequency'))) {
    expect(Number.isInteger(result.cellFrequency) && within(result.cellFrequency, 1, 8)).toBe(true);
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
        expectGuarded(result, stored);
        expectGuarded(normalizeParameters(stored), stored);
        expect(JSON.stringify(stored)).toBe(before);
        // A normalised record is read back as itself after a save.
        const saved = JSON.parse(JSON.stringify(result));
        expect(JSON.stringify(normalizeParameters(saved))).toBe(JSON.stringify(saved));
      } catch (error) {
        throw new Error(`seed ${seed}, run ${run}, stored ${before}: ${String(error)}`);
      }
    }
    expect(({} as Record<string, unknown>).id).toBeUndefined();
  });
});
