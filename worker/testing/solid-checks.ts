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
