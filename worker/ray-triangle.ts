/**
 * Where a ray meets a triangle (Möller–Trumbore), for the inside tests of
 * finishing and the junction bottoms of the rib mesh.
 */

/**
 * How far along d from o the ray's line meets the triangle whose corners
 * start at the offsets a, b and c of p, in lengths of d; NaN when it
 * misses. `slack` widens the triangle by that share of its edges, and a
 * triangle whose determinant is below `leastDeterminant` (or zero) counts
 * as missed. The distance may be negative: the line meets the triangle
 * behind the origin.
 */
export function rayTriangleDistance(
  p: ArrayLike<number>,
  a: number,
  b: number,
  c: number,
  o: readonly number[],
  d: readonly number[],
  slack = 0,
  leastDeterminant = 0,
): number {
  const e1x = p[b] - p[a], e1y = p[b + 1] - p[a + 1], e1z = p[b + 2] - p[a + 2];
  const e2x = p[c] - p[a], e2y = p[c + 1] - p[a + 1], e2z = p[c + 2] - p[a + 2];
  const hx = d[1] * e2z - d[2] * e2y, hy = d[2] * e2x - d[0] * e2z, hz = d[0] * e2y - d[1] * e2x;
  const det = e1x * hx + e1y * hy + e1z * hz;
  if (det === 0 || Math.abs(det) < leastDeterminant) return NaN;
  const sx = o[0] - p[a], sy = o[1] - p[a + 1], sz = o[2] - p[a + 2];
  const u = (sx * hx + sy * hy + sz * hz) / det;
  if (u < -slack || u > 1 + slack) return NaN;
  const qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
  const v = (d[0] * qx + d[1] * qy + d[2] * qz) / det;
  if (v < -slack || u + v > 1 + slack) return NaN;
  return (e2x * qx + e2y * qy + e2z * qz) / det;
}
