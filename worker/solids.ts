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
import { kernelStatusText, type MeshKernel } from './kernel';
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

/**
 * One batch union of all the solids, which are released. A single solid
 * is returned as it is.
 */
export function unionAll(kernel: MeshKernel, solids: readonly Manifold[]): Manifold {
  if (solids.length === 0) throw new Error('The selected settings produced no printable geometry.');
  if (solids.length === 1) return solids[0];
  return withSolids((scope) => {
    scope.trackAll(solids);
    const union = scope.track(kernel.Manifold.union(solids));
    const status = union.status();
    if (status !== 'NoError') throw new Error(`Geometry union failed: ${status}`);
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
 * the kernel refuses raises an error describing its status. With it, a
 * refused mesh, or a solid that `accept` turns down, gives null. Whatever
 * is refused is released here; a returned solid belongs to the caller.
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
    const solid = scope.track(new Solid(meshFields(source, mesh)));
    const status = solid.status();
    if (status !== 'NoError') {
      if (accept) return null;
      throw new Error(kernelStatusText(status));
    }
    return !accept || accept(solid) ? solid : null;
  });
}
