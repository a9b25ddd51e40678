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
import { crossProduct, dotProduct, normalizeVector, subtractVectors, type Vec3 } from './vectors';

/** How far a seat reaches at least below the deepest facet it rests on. */
export const facetClearance = 0.1;

/** The facets of one kernel sphere, as its mesh gives them. */
export interface SphereFacets {
  /** Corner positions, three numbers each. */
  corners: Float32Array;
  /** Corner numbers, three per facet, counter-clockwise seen from outside. */
  triangles: Uint32Array;
  /** Per facet: unit outward normal, distance of its plane from the centre, largest angle between the normal and a corner. */
  planes: FacetPlane[];
  /** Corners on one great circle through the sphere's poles: the segments the kernel made of the count asked. */
  around: number;
}

export interface FacetPlane {
  normal: Vec3;
  offset: number;
  spread: number;
}

/** Spheres measured lately, per kernel, by radius and segments; the oldest is forgotten first. */
const measuredSpheres = new WeakMap<MeshKernel, Map<string, SphereFacets>>();
const measuredSphereLimit = 8;

/** The facets of the kernel's sphere of the radius and segments, measured once and kept while in use. */
export function sphereFacets(kernel: MeshKernel, radius: number, segments: number): SphereFacets {
  let known = measuredSpheres.get(kernel);
  if (!known) measuredSpheres.set(kernel, (known = new Map()));
  const key = `${radius}/${segments}`;
  const found = known.get(key);
  if (found) {
    known.delete(key);
    known.set(key, found);
    return found;
  }
  const mesh = withSolids((scope) => scope.track(kernel.Manifold.sphere(radius, segments)).getMesh());
  const { vertProperties: v, triVerts: t, numProp: k } = mesh;
  const corners = new Float32Array(3 * mesh.numVert);
  let around = 0;
  for (let i = 0; i < mesh.numVert; i++) {
    corners[3 * i] = v[i * k];
    corners[3 * i + 1] = v[i * k + 1];
    corners[3 * i + 2] = v[i * k + 2];
    if (Math.abs(corners[3 * i + 2]) < 1e-6 * radius) around++;
  }
  const planes: FacetPlane[] = [];
  for (let i = 0; i + 2 < t.length; i += 3) {
    const a: Vec3 = [corners[3 * t[i]], corners[3 * t[i] + 1], corners[3 * t[i] + 2]];
    const b: Vec3 = [corners[3 * t[i + 1]], corners[3 * t[i + 1] + 1], corners[3 * t[i + 1] + 2]];
    const c: Vec3 = [corners[3 * t[i + 2]], corners[3 * t[i + 2] + 1], corners[3 * t[i + 2] + 2]];
    const normal = normalizeVector(crossProduct(subtractVectors(b, a), subtractVectors(c, a)));
    const offset = dotProduct(normal, a);
    const nearest = Math.min(...[a, b, c].map((q) => dotProduct(normal, q) / Math.hypot(q[0], q[1], q[2])));
    planes.push({ normal, offset, spread: Math.acos(Math.min(1, nearest)) });
  }
  const facets: SphereFacets = { corners, triangles: t, planes, around };
  known.set(key, facets);
  if (known.size > measuredSphereLimit) known.delete(known.keys().next().value!);
  return facets;
}

/**
 * How far the kernel's sphere of the segments falls below the true sphere
 * between its vertices, as a fraction of its radius: one less the distance
 * of its nearest face plane from the centre.
 */
export function sphereFacetDip(kernel: MeshKernel, segments: number): number {
  return 1 - sphereFacets(kernel, 1, segments).planes.reduce((nearest, plane) => Math.min(nearest, Math.abs(plane.offset)), 1);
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
