/**
 * Placement and solid operations, and the one place that decides when a
 * kernel object is released.
 *
 * Ownership rule: an operation given a solid takes it over; it either
 * returns it or releases it. A returned solid belongs to the caller.
 * Temporaries are released through `withSolids`, `consume` or `chain`
 * below, never by scattered `delete()` calls, so that error paths free
 * them too.
 */
import type { Manifold, Mat4 } from 'manifold-3d';
import { isKernelTrap, kernelStatusText, type MeshKernel } from './kernel';
import { rayTriangleDistance } from './ray-triangle';
import { crossProduct, dotProduct, normalizeVector, subtractVectors, vectorLength, type Vec3 } from './vectors';

export { slerpUnit } from './vectors';

/** Anything living in the kernel's memory: solids, cross-sections, meshes of the kernel. */
export interface KernelObject {
  delete(): void;
}

/**
 * Objects of one computation, released together at its end. An object is
 * released at most once, however often it was tracked.
 */
export class SolidScope {
  private readonly held = new Set<KernelObject>();

  /** Holds the object for release at the end of the scope and returns it. */
  track<T extends KernelObject>(object: T): T {
    this.held.add(object);
    return object;
  }

  trackAll<T extends KernelObject>(objects: readonly T[]): T[] {
    for (const object of objects) this.held.add(object);
    return [...objects];
  }

  /** Takes the object out of the scope: the caller owns it again. */
  keep<T extends KernelObject>(object: T): T {
    this.held.delete(object);
    return object;
  }

  /** Releases the object now. */
  drop(object: KernelObject): void {
    this.held.delete(object);
    object.delete();
  }

  /** Releases everything still held. */
  release(): void {
    const objects = [...this.held];
    this.held.clear();
    let failure: unknown;
    for (const object of objects) {
      try {
        object.delete();
      } catch (error) {
        failure ??= error;
      }
    }
    if (failure !== undefined) throw failure;
  }
}

/**
 * Runs `body` with a fresh scope and releases everything tracked in it
 * when the body ends, also when it throws. A returned kernel object (or
 * the kernel objects of a returned array) are handed to the caller
 * instead of released.
 */
export function withSolids<T>(body: (scope: SolidScope) => T): T {
  const scope = new SolidScope();
  let result: T;
  try {
    result = body(scope);
  } catch (error) {
    try {
      scope.release();
    } catch {
      // the original failure is the one worth reporting
    }
    throw error;
  }
  if (Array.isArray(result)) for (const item of result) if (isKernelObject(item)) scope.keep(item);
  if (isKernelObject(result)) scope.keep(result);
  scope.release();
  return result;
}

/**
 * Makes something from the given objects, then releases them (also when
 * `make` throws); an input that `make` returned is not released.
 */
export function consume<T>(inputs: KernelObject | readonly KernelObject[], make: () => T): T {
  return withSolids((scope) => {
    if (Array.isArray(inputs)) scope.trackAll(inputs as readonly KernelObject[]);
    else scope.track(inputs as KernelObject);
    return make();
  });
}

/**
 * Applies the steps one after another; each intermediate solid is
 * released as soon as the next step has produced its successor, so a
 * chain such as sphere → translate leaves nothing behind.
 */
export function chain(solid: Manifold, ...steps: ((solid: Manifold) => Manifold)[]): Manifold {
  let current = solid;
  for (const step of steps) {
    const previous = current;
    current = consume(previous, () => step(previous));
  }
  return current;
}

/** Releases the objects now; absent entries are skipped. */
export function release(...objects: (KernelObject | null | undefined)[]): void {
  withSolids((scope) => {
    for (const object of objects) if (object) scope.track(object);
  });
}

function isKernelObject(value: unknown): value is KernelObject {
  return typeof value === 'object' && value !== null && typeof (value as KernelObject).delete === 'function';
}

/**
 * The affine transform, column-major, that turns +Z onto the normalised
 * direction by the shortest arc and then moves the origin to the point.
 */
export function placeAlong(direction: readonly number[], point: readonly number[]): Mat4 {
  let x = 0;
  let y = 0;
  let z = 0;
  let w = 1;
  if (vectorLength(direction) > 0) {
    const d = normalizeVector(direction);
    const axis = crossProduct([0, 0, 1], d);
    const real = 1 + dotProduct([0, 0, 1], d);
    if (real < 1e-8) {
      // Straight down: half a turn about Y.
      [x, y, z, w] = [0, 1, 0, 0];
    } else {
      const norm = Math.hypot(axis[0], axis[1], axis[2], real);
      [x, y, z, w] = [axis[0] / norm, axis[1] / norm, axis[2] / norm, real / norm];
    }
  }
  const xx = x * x, yy = y * y, zz = z * z;
  const xy = x * y, xz = x * z, yz = y * z;
  const wx = w * x, wy = w * y, wz = w * z;
  return [
    1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0,
    2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0,
    2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0,
    point[0], point[1], point[2], 1,
  ];
}

/**
 * A frustum from a to b: radius at a, the end radius (or the same radius)
 * at b, the given segments around.
 */
export function strutBetween(
  kernel: MeshKernel,
  a: readonly number[],
  b: readonly number[],
  radius: number,
  segments: number,
  endRadius?: number,
): Manifold {
  const axis = subtractVectors(b, a);
  const middle: Vec3 = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2];
  const placement = placeAlong(axis, middle);
  return chain(kernel.Manifold.cylinder(vectorLength(axis), radius, endRadius ?? radius, segments, true), (s) =>
    s.transform(placement),
  );
}

/** A cone with its base of the radius at a and its blunt tip at b. */
export function spikeBetween(
  kernel: MeshKernel,
  a: readonly number[],
  b: readonly number[],
  radius: number,
  segments: number,
): Manifold {
  const axis = subtractVectors(b, a);
  const placement = placeAlong(axis, a);
  const tip = Math.max(0.04, 0.04 * radius);
  return chain(kernel.Manifold.cylinder(vectorLength(axis), radius, tip, segments, false), (s) => s.transform(placement));
}

export function sphereAt(kernel: MeshKernel, centre: readonly number[], radius: number, segments: number): Manifold {
  const offset: Vec3 = [centre[0], centre[1], centre[2]];
  return chain(kernel.Manifold.sphere(radius, segments), (s) => s.translate(offset));
}

/** a minus b; both are released. */
export function subtractSolid(a: Manifold, b: Manifold): Manifold {
  return consume([a, b], () => a.subtract(b));
}

/** The sentence for settings that leave nothing to print. */
export const noGeometryMessage = 'The selected settings produced no printable geometry.';

/** How the report of a union the kernel refuses starts; its status word follows. */
export const unionFailedPrefix = 'Geometry union failed: ';

/**
 * One batch union of all the solids, which are released. A single solid
 * is returned as it is.
 */
export function unionAll(kernel: MeshKernel, solids: readonly Manifold[]): Manifold {
  if (solids.length === 0) throw new Error(noGeometryMessage);
  if (solids.length === 1) return solids[0];
  return withSolids((scope) => {
    scope.trackAll(solids);
    const union = scope.track(kernel.Manifold.union(solids));
    const status = union.status();
    if (status !== 'NoError') throw new Error(`${unionFailedPrefix}${status}`);
    return union;
  });
}

/**
 * The solid itself when the kernel reports it valid; otherwise it is
 * released and an error describing its status is raised (for solids made
 * from triangles or bent by a warp).
 */
export function requireValidSolid(solid: Manifold): Manifold {
  const status = solid.status();
  if (status === 'NoError') return solid;
  release(solid);
  throw new Error(kernelStatusText(status));
}

/**
 * Triangles for the kernel: x, y, z per vertex and three vertex numbers
 * per triangle, optionally with the faces and runs of an extracted mesh.
 */
export interface TriangleMesh {
  vertProperties: Float32Array;
  triVerts: Uint32Array;
  faceID?: Uint32Array;
  runIndex?: Uint32Array;
  runOriginalID?: Uint32Array;
}

/** The module, or any solid of it (finishing holds solids, not the module). */
export type KernelSource = Pick<MeshKernel, 'Manifold' | 'Mesh'> | Manifold;

type SolidClass = new (mesh: object) => Manifold;

/**
 * The kernel's own solid class. The module's `Manifold` wraps it and
 * raises on a refused mesh without releasing the refused solid; the class
 * itself reports the refusal by status.
 */
function solidClassOf(source: KernelSource): SolidClass {
  if ('Mesh' in source) return Object.getPrototypeOf(source.Manifold.prototype).constructor as SolidClass;
  return source.constructor as unknown as SolidClass;
}

/** The fields the kernel reads, as its `Mesh` class fills them. */
function meshFields(source: KernelSource, mesh: TriangleMesh): object {
  if ('Mesh' in source) return new source.Mesh({ numProp: 3, ...mesh });
  const { vertProperties, triVerts, faceID, runIndex, runOriginalID } = mesh;
  return {
    numProp: 3, triVerts, vertProperties, mergeFromVert: undefined, mergeToVert: undefined, runIndex, runOriginalID,
    faceID, halfedgeTangent: undefined, runTransform: undefined, runFlags: undefined, tolerance: 0,
  };
}

/**
 * A solid from triangles, checked by the kernel. Without `accept`, a mesh
 * the kernel refuses raises an error describing its status (or the
 * kernel's own exception, where it raises one). With it, a refused mesh,
 * one the kernel raises an exception for, or a solid that `accept` turns
 * down, gives null; a trap of the kernel's code is raised all the same.
 * Whatever is refused is released here; a returned solid belongs to the
 * caller.
 */
export function solidFromMesh(source: KernelSource, mesh: TriangleMesh): Manifold;
export function solidFromMesh(
  source: KernelSource,
  mesh: TriangleMesh,
  accept: (solid: Manifold) => boolean,
): Manifold | null;
export function solidFromMesh(
  source: KernelSource,
  mesh: TriangleMesh,
  accept?: (solid: Manifold) => boolean,
): Manifold | null {
  const Solid = solidClassOf(source);
  return withSolids((scope) => {
    let solid: Manifold;
    try {
      solid = scope.track(new Solid(meshFields(source, mesh)));
    } catch (error) {
      if (!accept || isKernelTrap(error)) throw error;
      return null;
    }
    const status = solid.status();
    if (status !== 'NoError') {
      if (accept) return null;
      throw new Error(kernelStatusText(status));
    }
    return !accept || accept(solid) ? solid : null;
  });
}

/** Parts at or below this volume (mm³) are scraps: never kept on their own, never counted. */
export const partVolumeFloor = 1e-6;

/** A solid cut down to some of its parts. */
export interface KeptParts {
  solid: Manifold;
  /** Signed volumes of the kept solid's parts (its cavities negative), when known without splitting it again. */
  volumes: number[] | null;
  /** Volume of material left out: loose pieces, scraps, and solids loose inside a cavity. */
  droppedVolume: number;
  /** Volume of the solid as it came, before anything was left out. */
  wholeVolume: number;
}

/**
 * Picks, from the solid parts of a decomposed solid (`volumes[i]` above
 * the scrap floor), the indices of those to keep; null keeps the solid as
 * it is, and so does an empty list. The parts are lent: the chooser must
 * not release them.
 */
export type PartChooser = (parts: readonly Manifold[], volumes: readonly number[]) => readonly number[] | null;

/**
 * The solid cut down to the parts the chooser keeps. The kernel splits a
 * solid into its connected surfaces: each outer surface a part of positive
 * volume and each cavity an inside-out part of negative volume. Parts at
 * or below the scrap floor are dropped as they are. A cavity goes with the
 * solid parts that enclose it: it is kept when a kept part encloses it and
 * no dropped one does (a cavity inside a loose solid sitting in a void of
 * a kept part goes with that loose solid). The kept parts are put back
 * together without a boolean: they never intersect, being surfaces of one
 * solid. The solid is taken over; the result belongs to the caller.
 */
export function keepParts(solid: Manifold, choose: PartChooser, rebuild: PartRebuild = { join: true }): KeptParts {
  return withSolids((scope) => {
    scope.track(solid);
    const parts = scope.trackAll(solid.decompose());
    const volumes = parts.map((part) => part.volume());
    const wholeVolume = volumes.reduce((sum, volume) => sum + volume, 0);
    const asItIs = (): KeptParts => ({ solid: scope.keep(solid), volumes, droppedVolume: 0, wholeVolume });
    if (parts.length <= 1) return asItIs();
    const indices = parts.map((_, i) => i);
    const solidParts = indices.filter((i) => volumes[i] > partVolumeFloor);
    const chosen = choose(parts, volumes);
    // Nothing kept is no choice: the solid is left to the emptiness check.
    if (chosen === null || chosen.length === 0) return asItIs();
    const keptSolids = solidParts.filter((i) => chosen.includes(i));
    const droppedSolids = solidParts.filter((i) => !chosen.includes(i));
    if ('cut' in rebuild) {
      // The cut keeps the cavities of the kept parts and loses those of the dropped ones by itself.
      const composed = scope.track(rebuild.cut.Manifold.compose(keptSolids.map((i) => parts[i])));
      const cut = scope.track(solid.intersect(composed));
      const keptVolume = cut.volume();
      return { solid: scope.keep(cut), volumes: null, droppedVolume: wholeVolume - keptVolume, wholeVolume };
    }
    const cavities = indices.filter((i) => volumes[i] < -partVolumeFloor);
    const surfaces = new Map<number, PartSurface>();
    const surface = (i: number) => surfaces.get(i) ?? surfaces.set(i, partSurface(parts[i])).get(i)!;
    const kept = [...keptSolids];
    // Cavities of kept parts that are not the hollow asked for are filled: left out of the solid.
    const hollow = rebuild.hollowAround;
    let filledVolume = 0;
    for (const c of cavities) {
      // With no solid part dropped, every cavity lies in a kept one.
      if (droppedSolids.length > 0) {
        if (keptSolids.length === 0) continue;
        const point = innerPointOf(surface(c));
        if (!keptSolids.some((i) => surfaceEncloses(surface(i), point))) continue;
        if (droppedSolids.some((i) => surfaceEncloses(surface(i), point))) continue;
      }
      if (hollow && !surfaceEncloses(surface(c), hollow)) filledVolume -= volumes[c];
      else kept.push(c);
    }
    if (kept.length === parts.length) return asItIs();
    const keptVolumes = kept.map((i) => volumes[i]);
    const keptVolume = keptVolumes.reduce((sum, volume) => sum + volume, 0);
    // A filled solid is read back from its parts' meshes even when one part is left, as a solid of
    // several parts is: the same solid whichever cavities it had, its corners at their 32-bit positions.
    const result = kept.length === 1 && filledVolume === 0 ? scope.keep(parts[kept[0]]) : joinParts(kept.map((i) => parts[i]));
    return { solid: result, volumes: keptVolumes, droppedVolume: wholeVolume + filledVolume - keptVolume, wholeVolume };
  });
}

/**
 * How the kept parts become one solid again: joined, their meshes put
 * side by side without a boolean; or cut, the solid intersected with the
 * kept solid parts composed, a boolean whose result the kernel simplifies
 * afresh, for solids that go on to further booleans. A joined solid
 * given `hollowAround` keeps only the cavities that enclose that point
 * (the design's own hollow about its centre); every other cavity of a
 * kept part, a pocket its construction closed by accident, is filled.
 */
export type PartRebuild = { join: true; hollowAround?: [number, number, number] } | { cut: MeshKernel };

/** The index of the largest of the solid parts (the first of equal ones), or none. */
export function largestPart(volumes: readonly number[]): number | null {
  let largest: number | null = null;
  for (let i = 0; i < volumes.length; i++) {
    if (volumes[i] <= partVolumeFloor) continue;
    if (largest === null || volumes[i] > volumes[largest]) largest = i;
  }
  return largest;
}

/** The first three channels of every vertex of a kernel mesh. */
function meshPositions(mesh: { vertProperties: Float32Array; numProp: number }): Float32Array {
  const { vertProperties, numProp } = mesh;
  if (numProp === 3) return vertProperties.slice();
  const count = Math.floor(vertProperties.length / numProp);
  const out = new Float32Array(count * 3);
  for (let v = 0; v < count; v++) for (let k = 0; k < 3; k++) out[3 * v + k] = vertProperties[v * numProp + k];
  return out;
}

/**
 * One solid of parts that never intersect (surfaces of one decomposed
 * solid), without a boolean: their meshes are put side by side, with
 * their runs and faces, and handed to the kernel as one mesh. The run
 * identifiers travel with the mesh, so every triangle keeps its material.
 */
function joinParts(parts: Manifold[]): Manifold {
  const meshes = parts.map((part) => part.getMesh());
  let vertexCount = 0;
  let cornerCount = 0;
  let runCount = 0;
  for (const mesh of meshes) {
    vertexCount += mesh.vertProperties.length / mesh.numProp;
    cornerCount += mesh.triVerts.length;
    runCount += mesh.runOriginalID.length;
  }
  const vertProperties = new Float32Array(3 * vertexCount);
  const triVerts = new Uint32Array(cornerCount);
  const faceID = new Uint32Array(cornerCount / 3);
  const runIndex = new Uint32Array(runCount + 1);
  const runOriginalID = new Uint32Array(runCount);
  let vertex = 0;
  let corner = 0;
  let run = 0;
  for (const mesh of meshes) {
    vertProperties.set(meshPositions(mesh), 3 * vertex);
    for (let i = 0; i < mesh.triVerts.length; i++) triVerts[corner + i] = mesh.triVerts[i] + vertex;
    if (mesh.faceID) faceID.set(mesh.faceID, corner / 3);
    for (let r = 0; r < mesh.runOriginalID.length; r++) {
      runIndex[run] = mesh.runIndex[r] + corner;
      runOriginalID[run] = mesh.runOriginalID[r];
      run++;
    }
    vertex += mesh.vertProperties.length / mesh.numProp;
    corner += mesh.triVerts.length;
  }
  runIndex[runCount] = corner;
  return solidFromMesh(parts[0], { vertProperties, triVerts, runIndex, runOriginalID, faceID });
}

interface PartSurface {
  positions: Float32Array;
  indices: Uint32Array;
  min: [number, number, number];
  max: [number, number, number];
}

function partSurface(part: Manifold): PartSurface {
  const mesh = part.getMesh();
  const box = part.boundingBox();
  return {
    positions: meshPositions(mesh),
    indices: new Uint32Array(mesh.triVerts),
    min: [box.min[0], box.min[1], box.min[2]],
    max: [box.max[0], box.max[1], box.max[2]],
  };
}

/**
 * A point just inside the part that the surface bounds (for a cavity,
 * inside the void): the middle of its largest triangle, moved a hair along
 * the inward side, so that it lies on no other surface of the solid.
 */
function innerPointOf(surface: PartSurface): [number, number, number] {
  const { positions: p, indices } = surface;
  let best = 0;
  let bestArea = -1;
  let normal: [number, number, number] = [0, 0, 0];
  for (let t = 0; t < indices.length / 3; t++) {
    const a = 3 * indices[3 * t], b = 3 * indices[3 * t + 1], c = 3 * indices[3 * t + 2];
    const ux = p[b] - p[a], uy = p[b + 1] - p[a + 1], uz = p[b + 2] - p[a + 2];
    const vx = p[c] - p[a], vy = p[c + 1] - p[a + 1], vz = p[c + 2] - p[a + 2];
    const n: [number, number, number] = [uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx];
    const area = Math.hypot(n[0], n[1], n[2]);
    if (area > bestArea) {
      bestArea = area;
      best = t;
      normal = n;
    }
  }
  const a = 3 * indices[3 * best], b = 3 * indices[3 * best + 1], c = 3 * indices[3 * best + 2];
  const length = Math.hypot(normal[0], normal[1], normal[2]) || 1;
  const step = 1e-4 * Math.sqrt(bestArea);
  // Outward normals point away from the part's own material, or into the void of a cavity.
  return [0, 1, 2].map((k) => (p[a + k] + p[b + k] + p[c + k]) / 3 - (step * normal[k]) / length) as [number, number, number];
}

/**
 * Whether the point lies inside the closed surface: the parity of the
 * crossings of a ray in an oblique direction, taken over three rays and
 * decided by majority, so that a ray grazing an edge does not decide.
 */
function surfaceEncloses(surface: PartSurface, point: [number, number, number]): boolean {
  for (let k = 0; k < 3; k++) if (point[k] < surface.min[k] || point[k] > surface.max[k]) return false;
  const rays: [number, number, number][] = [
    [0.5773, 0.5774, 0.5775],
    [-0.6123, 0.3536, 0.7071],
    [0.2673, -0.8018, 0.5345],
  ];
  let inside = 0;
  for (const ray of rays) if (rayCrossings(surface, point, ray) % 2 === 1) inside++;
  return inside >= 2;
}

function rayCrossings(surface: PartSurface, o: [number, number, number], d: [number, number, number]): number {
  const { positions: p, indices } = surface;
  let crossings = 0;
  for (let t = 0; t < indices.length; t += 3) {
    if (rayTriangleDistance(p, 3 * indices[t], 3 * indices[t + 1], 3 * indices[t + 2], o, d) > 0) crossings++;
  }
  return crossings;
}
