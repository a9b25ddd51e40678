// Checks shared by the kernel tests.
import type { Manifold } from 'manifold-3d';
import { defaultParameters, type DesignParameters } from '../../web/model/parameters';

/** True once the solid's kernel object has been deleted. */
export function isReleased(solid: Manifold): boolean {
  try {
    solid.status();
    return false;
  } catch {
    return true;
  }
}

/** The default design at draft quality, with the given changes. */
export function draftParameters(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, quality: 'draft', ...overrides };
}

/** Number of connected parts (a closed cavity counts as one); the solid is kept. */
export function partCount(solid: Manifold): number {
  const parts = solid.decompose();
  for (const part of parts) part.delete();
  return parts.length;
}

/** Reads the solid, then deletes it. */
export function measure<T>(solid: Manifold, read: (solid: Manifold) => T): T {
  try {
    return read(solid);
  } finally {
    solid.delete();
  }
}
