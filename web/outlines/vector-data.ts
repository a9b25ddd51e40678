// Outline data: closed 2D contours normalised to a unit box, stored as compact JSON text.

/** A point [x, y]; +y points up. */
export type OutlinePoint = [number, number];
/** A closed contour; the last point is not repeated. */
export type OutlineContour = OutlinePoint[];

/**
 * The JSON text carried in a marking's `vectorData` and in `standTextVectorData`.
 * Bare form: an array of contours. Grouped form: `{"version":2,"contours":[...],"groups":[...]}`,
 * one group of consecutive contour indices per glyph that produced contours. Empty text: no data yet.
 */
export type VectorData = string;

export const groupedVectorDataVersion = 2;

/** Smallest extent used when scaling, so a degenerate outline never divides by zero. */
const minimumExtent = 0.000001;

/** Centres all contours together on the origin and scales them so the larger extent is exactly 1. */
export function normalizeContours(contours: readonly (readonly OutlinePoint[])[]): OutlineContour[] {
  let minX = Infinity;
  let maxX = -Infinity;
  let minY = Infinity;
  let maxY = -Infinity;
  let count = 0;
  for (const contour of contours) {
    for (const [x, y] of contour) {
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
      count += 1;
    }
  }
  if (count === 0) return [];
  const width = Math.max(minimumExtent, maxX - minX);
  const height = Math.max(minimumExtent, maxY - minY);
  const scale = 1 / Math.max(width, height);
  const centreX = (minX + maxX) / 2;
  const centreY = (minY + maxY) / 2;
  return contours.map((contour) =>
    contour.map(([x, y]): OutlinePoint => [(x - centreX) * scale, (y - centreY) * scale]),
  );
}

/**
 * Normalises the contours and writes them as outline data: the grouped form when groups are
 * given, the bare form otherwise. JSON number output is the shortest text that reads back
 * as the same double, and JSON.stringify writes no white space.
 */
export function packVectorData(
  contours: readonly (readonly OutlinePoint[])[],
  groups: readonly (readonly number[])[] = [],
): VectorData {
  const normalized = normalizeContours(contours);
  if (groups.length === 0) return JSON.stringify(normalized);
  return JSON.stringify({ version: groupedVectorDataVersion, contours: normalized, groups });
}
