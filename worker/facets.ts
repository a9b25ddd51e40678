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

export interface FacetPlane extends DirectionCone {
  offset: number;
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

/** A cone of directions about a unit axis: a facet's normal and the angle out to its corners, or any such cone. */
export interface DirectionCone {
  normal: Vec3;
  spread: number;
}

/** A cone that a direction within some angle of another can pass through, and how far that direction lies outside it. */
export interface NearCone {
  /** Its number in the list indexed. */
  facet: number;
  /** The angle from the direction to the cone's axis, less the cone's spread (negative inside). */
  off: number;
}

/**
 * Cones (the facets of a sphere, by their normals and spreads) indexed by
 * their axes: the axes sorted into cubes of the unit box, so that the
 * cones within an angle of a direction are found among the cubes round
 * that direction's. `typicalAngle` is the angle most queries ask for; it
 * sizes the cubes.
 */
export function conesByDirection(planes: readonly DirectionCone[], typicalAngle: number): (p: Vec3, angle: number) => NearCone[] {
  const normals = new Float64Array(3 * planes.length);
  planes.forEach((f, i) => normals.set(f.normal, 3 * i));
  const spreads = planes.map((f) => f.spread);
  const largestSpread = Math.max(...spreads);
  const cube = Math.max(largestSpread + typicalAngle, 1e-3);
  const side = Math.ceil(2 / cube) + 1;
  const cell = (value: number) => Math.min(side - 1, Math.max(0, Math.floor((value + 1) / cube)));
  const cellOf = new Int32Array(planes.length);
  const cellStart = new Int32Array(side * side * side + 1);
  for (let i = 0; i < planes.length; i++) {
    cellOf[i] = (cell(normals[3 * i]) * side + cell(normals[3 * i + 1])) * side + cell(normals[3 * i + 2]);
    cellStart[cellOf[i] + 1]++;
  }
  for (let k = 0; k < side * side * side; k++) cellStart[k + 1] += cellStart[k];
  const cellFacets = new Int32Array(planes.length);
  const filled = cellStart.slice(0, side * side * side);
  for (let i = 0; i < planes.length; i++) cellFacets[filled[cellOf[i]]++] = i;
  return (p, angle) => {
    const found: NearCone[] = [];
    const limit = Math.cos(Math.min(Math.PI, largestSpread + angle + 1e-3));
    // Axes within the angle and a cone's spread of p differ from it by at most that in each coordinate.
    const span = Math.max(1, Math.ceil((angle + largestSpread) / cube));
    const x = cell(p[0]);
    const y = cell(p[1]);
    const z = cell(p[2]);
    for (let i = Math.max(0, x - span); i <= Math.min(side - 1, x + span); i++)
      for (let j = Math.max(0, y - span); j <= Math.min(side - 1, y + span); j++) {
        const row = (i * side + j) * side;
        const from = cellStart[row + Math.max(0, z - span)];
        const to = cellStart[row + Math.min(side - 1, z + span) + 1];
        for (let k = from; k < to; k++) {
          const facet = cellFacets[k];
          const cosine = normals[3 * facet] * p[0] + normals[3 * facet + 1] * p[1] + normals[3 * facet + 2] * p[2];
          if (!(cosine > limit)) continue;
          const off = Math.acos(Math.min(1, cosine)) - spreads[facet];
          if (off < angle + 1e-3) found.push({ facet, off });
        }
      }
    return found;
  };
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
