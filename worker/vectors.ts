/**
 * Plain 3-vector arithmetic for the geometry steps. Vectors are
 * `[x, y, z]` tuples of doubles; every function returns a new tuple.
 */

export type Vec3 = [number, number, number];

export function vectorLength(v: readonly number[]): number {
  // hypot scales internally, so huge or tiny components neither overflow nor underflow.
  return Math.hypot(v[0], v[1], v[2]);
}

/** v divided by its length; the zero vector stays the zero vector. */
export function normalizeVector(v: readonly number[]): Vec3 {
  const length = vectorLength(v) || 1;
  return [v[0] / length, v[1] / length, v[2] / length];
}

export function addVectors(a: readonly number[], b: readonly number[]): Vec3 {
  return [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
}

export function subtractVectors(a: readonly number[], b: readonly number[]): Vec3 {
  return [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
}

export function scaleVector(v: readonly number[], s: number): Vec3 {
  return [v[0] * s, v[1] * s, v[2] * s];
}

export function dotProduct(a: readonly number[], b: readonly number[]): number {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

export function crossProduct(a: readonly number[], b: readonly number[]): Vec3 {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

/**
 * Spherical interpolation between two unit directions. Directions closer
 * than 1e-5 radians give the first one, normalised.
 */
export function slerpUnit(a: readonly number[], b: readonly number[], t: number): Vec3 {
  const c = Math.min(1, Math.max(-1, dotProduct(a, b)));
  const w = Math.acos(c);
  if (w < 1e-5) return normalizeVector(a);
  const s = Math.sin(w);
  const fa = Math.sin((1 - t) * w) / s;
  const fb = Math.sin(t * w) / s;
  return normalizeVector([a[0] * fa + b[0] * fb, a[1] * fa + b[1] * fb, a[2] * fa + b[2] * fb]);
}
