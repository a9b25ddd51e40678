/**
 * How far the kernel's faceted round solids fall inside their nominal
 * radius between their vertices. Thin pieces seated a fixed depth into a
 * sphere or a cylinder reach past its facets only while the facets stay
 * shallow: on a large body at draft quality they lie deeper than a few
 * tenths of a millimetre, and a piece seated by the nominal depth alone
 * floats free of the faces below it.
 */
import type { MeshKernel } from './kernel';
import { withSolids } from './solids';

/** How far a seat reaches at least below the deepest facet it rests on. */
export const facetClearance = 0.1;

const sphereDips = new WeakMap<MeshKernel, Map<number, number>>();

/**
 * How far the kernel's sphere of the segments falls below the true sphere
 * between its vertices, as a fraction of its radius: one less the distance
 * of its nearest face plane from the centre. Measured once per count.
 */
export function sphereFacetDip(kernel: MeshKernel, segments: number): number {
  let dips = sphereDips.get(kernel);
  if (!dips) sphereDips.set(kernel, (dips = new Map()));
  const known = dips.get(segments);
  if (known !== undefined) return known;
  const mesh = withSolids((scope) => scope.track(kernel.Manifold.sphere(1, segments)).getMesh());
  const { vertProperties: p, triVerts: t, numProp: k } = mesh;
  let nearest = 1;
  for (let i = 0; i + 2 < t.length; i += 3) {
    const a = t[i] * k;
    const b = t[i + 1] * k;
    const c = t[i + 2] * k;
    const ux = p[b] - p[a], uy = p[b + 1] - p[a + 1], uz = p[b + 2] - p[a + 2];
    const vx = p[c] - p[a], vy = p[c + 1] - p[a + 1], vz = p[c + 2] - p[a + 2];
    const nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const length = Math.hypot(nx, ny, nz);
    if (length > 0) nearest = Math.min(nearest, Math.abs(nx * p[a] + ny * p[a + 1] + nz * p[a + 2]) / length);
  }
  const dip = 1 - nearest;
  dips.set(segments, dip);
  return dip;
}

/**
 * How far the flats of the kernel's cylinder of the segments lie inside
 * its radius, as a fraction of it: its side is a regular polygon through
 * points on the circle.
 */
export function cylinderFacetDip(segments: number): number {
  return 1 - Math.cos(Math.PI / Math.max(3, segments));
}

/**
 * The depth a piece must reach below a faceted surface of radius r to
 * meet it everywhere: its nominal seat, or the facet depth and a little
 * more where that is deeper.
 */
export function seatPastFacets(nominal: number, r: number, dip: number): number {
  return Math.max(nominal, Math.max(0, r) * dip + facetClearance);
}
