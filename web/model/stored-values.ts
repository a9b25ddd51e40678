/**
 * Small readers for values that come back from storage: anything may be there,
 * and only a record's own keys count.
 */

export type StoredRecord = Record<string, unknown>;

/** Keys that could reach an object's prototype when copied by assignment. */
const unsafeKeys: ReadonlySet<string> = new Set(['__proto__', 'constructor', 'prototype']);

export function isUnsafeKey(key: string): boolean {
  return unsafeKeys.has(key);
}

/** A JSON object or array (anything else reads as a record without fields). */
export function isRecord(value: unknown): value is StoredRecord {
  return typeof value === 'object' && value !== null;
}

export function hasOwn(record: unknown, key: string): boolean {
  return isRecord(record) && Object.prototype.hasOwnProperty.call(record, key);
}

/** The record's own value under `key`; inherited properties read as absent. */
export function ownValue(record: unknown, key: string): unknown {
  return hasOwn(record, key) ? (record as StoredRecord)[key] : undefined;
}

/** A stored number: finite numeric values only (numeric text, NaN and infinities are absent). */
export function isNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A stored number bounded to min..max; anything else gives the fallback. */
export function clampOr(value: unknown, min: number, max: number, fallback: number): number {
  return isNumber(value) ? Math.min(max, Math.max(min, value)) : fallback;
}

/** Nearest integer with halves rounded upward. */
export function roundHalfUp(value: number): number {
  return Math.round(value);
}

export function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' ? value : fallback;
}

/** A design has seams when its seam pattern is present, not empty and not none. */
export function hasSeams(seamPattern: unknown): boolean {
  return seamPattern !== undefined && seamPattern !== null && seamPattern !== '' && seamPattern !== 'none';
}
