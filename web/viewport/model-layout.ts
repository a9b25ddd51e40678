// Which material each stretch of the preview mesh is drawn with, and the three colours.
import { fallbackColors } from './scene-constants';

export interface DrawRange {
  /** First index (three per triangle) of the range. */
  start: number;
  /** Number of indices in the range. */
  count: number;
  /** 0 body, 1 detail, 2 marking. */
  material: 0 | 1 | 2;
}

function clampMaterial(entry: number): 0 | 1 | 2 {
  return entry >= 2 ? 2 : entry >= 1 ? 1 : 0;
}

/**
 * One range per maximal run of equal materials. A material list that does not hold exactly one
 * entry per triangle tells nothing reliable, so the whole mesh is drawn as body then.
 */
export function materialRanges(
  triangleMaterials: ArrayLike<number> | null | undefined,
  triangleCount: number,
): DrawRange[] {
  if (triangleCount <= 0) return [];
  if (!triangleMaterials || triangleMaterials.length !== triangleCount) {
    return [{ start: 0, count: triangleCount * 3, material: 0 }];
  }
  const ranges: DrawRange[] = [];
  let runStart = 0;
  let runMaterial = clampMaterial(triangleMaterials[0]);
  for (let t = 1; t <= triangleCount; t += 1) {
    const material = t < triangleCount ? clampMaterial(triangleMaterials[t]) : -1;
    if (material !== runMaterial) {
      ranges.push({ start: runStart * 3, count: (t - runStart) * 3, material: runMaterial });
      if (material !== -1) {
        runStart = t;
        runMaterial = material;
      }
    }
  }
  return ranges;
}

export interface ColorSource {
  color?: string | null;
  detailColor?: string | null;
  markingColor?: string | null;
  colorMode?: string | null;
}

/** Colours of materials 0, 1 and 2, used as given without checking their form. */
export function materialColors(result: ColorSource, accentColor: string): [string, string, string] {
  const body = result.color ? result.color : accentColor;
  if (result.colorMode === 'single') return [body, body, body];
  return [body, result.detailColor || fallbackColors.detail, result.markingColor || fallbackColors.marking];
}
