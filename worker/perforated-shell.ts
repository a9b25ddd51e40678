/**
 * A hollow shell pierced by round holes along radial axes, written
 * directly as one mesh.
 *
 * Subtracting hundreds of hole cutters from the shell costs the kernel
 * about 2 ms a hole. Where no two cutters can touch, the pierced shell is
 * known ahead: every hole is coaxial with the shell's spheres, so each
 * cutter side meets each sphere at the same height and every rim is a
 * flat circle. The convex hull of the sphere's own corners that lie clear
 * of the holes together with the rim points joins them into a surface
 * that closes each rim with a flat cap; the caps are dropped and the two
 * rims of a hole are joined by its wall, one quad per cutter side.
 *
 * The result is the solid the subtraction gives, one part of genus one
 * less than the holes, except that the rims lie on the true spheres rather
 * than on the kernel sphere's facets: the surface near a hole is a little
 * rounder (at most a facet's sag further out).
 */
import type { Manifold, Mat4, Vec3 as KernelVec3 } from 'manifold-3d';
import type { MeshKernel } from './kernel';
import { placeAlong } from './solids';
import type { Vec3 } from './vectors';

/** Radial holes through a shell, as the cutters place them. */
export interface RadialHoles {
  /** Unit axis of every hole. */
  directions: readonly Vec3[];
  /** Distances from the centre of the cutter's inner and outer end. */
  from: number;
  to: number;
  /** Cutter radius at the inner and at the outer end. */
  innerRadius: number;
  outerRadius: number;
  segments: number;
}

/** Where the cutter sides cross one sphere, in the cutter's frame (middle at the origin, axis along Z). */
interface RimLevel {
  z: number;
  rho: number;
  /** Angle of the rim from the hole's axis, seen from the centre. */
  angle: number;
}

/**
 * Each cutter side runs from (r0, −half) to (r1, +half) in the cutter's
 * frame and crosses the sphere of the radius once on the way out.
 */
function rimLevel(holes: RadialHoles, radius: number): RimLevel | null {
  const half = (holes.to - holes.from) / 2;
  const middle = (holes.from + holes.to) / 2;
  // |p(t)|² = (from + 2·half·t)² + (r0 + (r1 − r0)·t)² = radius²
  const z0 = holes.from;
  const dz = 2 * half;
  const r0 = holes.innerRadius;
  const dr = holes.outerRadius - holes.innerRadius;
  const a = dz * dz + dr * dr;
  const b = 2 * (z0 * dz + r0 * dr);
  const c = z0 * z0 + r0 * r0 - radius * radius;
  const disc = b * b - 4 * a * c;
  if (!(a > 0) || !(disc > 0)) return null;
  const t = (-b + Math.sqrt(disc)) / (2 * a);
  if (!(t > 0 && t < 1)) return null;
  const height = z0 + dz * t;
  const rho = r0 + dr * t;
  return { z: height - middle, rho, angle: Math.atan2(rho, height) };
}

/**
 * Single-precision coordinates to point numbers: the hull hands back the
 * points it was given, rounded to single precision.
 */
class PointTable {
  private readonly keys: Uint32Array;
  private readonly values: Int32Array;
  private readonly mask: number;

  constructor(count: number) {
    let size = 1;
    while (size < 2 * count) size *= 2;
    this.mask = size - 1;
    this.keys = new Uint32Array(size * 3);
    this.values = new Int32Array(size).fill(-1);
  }

  /** The slot of the coordinates' bit patterns: their own, or the free one where they would go. */
  private slot(x: number, y: number, z: number): number {
    let i = (Math.imul(x, 73856093) ^ Math.imul(y, 19349663) ^ Math.imul(z, 83492791)) & this.mask;
    while (this.values[i] >= 0) {
      const k = 3 * i;
      if (this.keys[k] === x && this.keys[k + 1] === y && this.keys[k + 2] === z) return i;
      i = (i + 1) & this.mask;
    }
    return i;
  }

  /** False where the coordinates are already taken. */
  add(x: number, y: number, z: number, value: number): boolean {
    const i = this.slot(x, y, z);
    if (this.values[i] >= 0) return false;
    this.keys.set([x, y, z], 3 * i);
    this.values[i] = value;
    return true;
  }

  find(x: number, y: number, z: number): number {
    return this.values[this.slot(x, y, z)];
  }
}

/** The unit directions of the kernel sphere's corners. */
function kernelSphereDirections(kernel: MeshKernel, segments: number): Float64Array {
  const sphere = kernel.Manifold.sphere(1, segments);
  try {
    const mesh = sphere.getMesh();
    const directions = new Float64Array(mesh.numVert * 3);
    for (let v = 0; v < mesh.numVert; v++) {
      const x = mesh.vertProperties[v * mesh.numProp], y = mesh.vertProperties[v * mesh.numProp + 1], z = mesh.vertProperties[v * mesh.numProp + 2];
      const length = Math.hypot(x, y, z);
      directions[3 * v] = x / length;
      directions[3 * v + 1] = y / length;
      directions[3 * v + 2] = z / length;
    }
    return directions;
  } finally {
    sphere.delete();
  }
}

/**
 * The triangles of the hull over the points (the rims first, hole by
 * hole and side by side, then the corners) with every rim's cap left
 * out, facing out of the sphere. Null where the hull does not close every
 * rim with exactly its own cap.
 */
function piercedConnectivity(kernel: MeshKernel, points: Float64Array, holeCount: number, segments: number): Uint32Array | null {
  const count = points.length / 3;
  const rimCount = holeCount * segments;
  const table = new PointTable(count);
  const bits = new Uint32Array(new Float32Array(points).buffer);
  for (let i = 0; i < count; i++) if (!table.add(bits[3 * i], bits[3 * i + 1], bits[3 * i + 2], i)) return null;

  const input: KernelVec3[] = new Array(count);
  for (let i = 0; i < count; i++) input[i] = [points[3 * i], points[3 * i + 1], points[3 * i + 2]];
  const hull = kernel.Manifold.hull(input);
  let mesh;
  try {
    mesh = hull.getMesh();
  } finally {
    hull.delete();
  }
  if (mesh.numVert !== count) return null;
  const stride = mesh.numProp;
  const hullBits = new Uint32Array(mesh.vertProperties.buffer, mesh.vertProperties.byteOffset, mesh.vertProperties.length);
  const toPoint = new Int32Array(count);
  for (let v = 0; v < count; v++) {
    const found = table.find(hullBits[v * stride], hullBits[v * stride + 1], hullBits[v * stride + 2]);
    if (found < 0) return null;
    toPoint[v] = found;
  }

  const hullTriangles = mesh.triVerts;
  const triangles = new Uint32Array(hullTriangles.length - 3 * holeCount * (segments - 2));
  const capsOfHole = new Uint32Array(holeCount);
  let t = 0;
  for (let i = 0; i < hullTriangles.length; i += 3) {
    const a = toPoint[hullTriangles[i]], b = toPoint[hullTriangles[i + 1]], c = toPoint[hullTriangles[i + 2]];
    if (a < rimCount && b < rimCount && c < rimCount) {
      const h = Math.floor(a / segments);
      if (Math.floor(b / segments) === h && Math.floor(c / segments) === h) {
        capsOfHole[h]++;
        continue;
      }
    }
    if (t === triangles.length) return null;
    triangles[t++] = a;
    triangles[t++] = b;
    triangles[t++] = c;
  }
  if (t !== triangles.length || capsOfHole.some((caps) => caps !== segments - 2)) return null;
  return triangles;
}

/**
 * The shell between the radii pierced by the holes, or null where the
 * construction does not apply (the caller then subtracts the cutters).
 * The caller makes sure that no two cutters can touch.
 */
export function buildPiercedShell(
  kernel: MeshKernel,
  holes: RadialHoles,
  innerR: number,
  outerR: number,
  sphereSegmentCount: number,
): Manifold | null {
  const n = holes.segments;
  const holeCount = holes.directions.length;
  if (holeCount < 2 || n < 3 || !(innerR > 0) || !(outerR > innerR)) return null;
  if (!(holes.from < innerR && holes.to > outerR)) return null;
  const outerLevel = rimLevel(holes, outerR);
  const innerLevel = rimLevel(holes, innerR);
  if (!outerLevel || !innerLevel) return null;
  const middle = (holes.from + holes.to) / 2;
  const placements: Mat4[] = holes.directions.map((d) => placeAlong(d, [d[0] * middle, d[1] * middle, d[2] * middle]));
  const directions = kernelSphereDirections(kernel, sphereSegmentCount);
  const rimCount = holeCount * n;

  // Corners closer to a rim than a third of a facet side are left out, so
  // that no sliver joins a corner to a rim it almost touches.
  const facetAngle = (2 * Math.PI) / (Math.ceil(sphereSegmentCount / 4) * 4);
  const clearCorners = (rimAngle: number): number[] => {
    const clearCos = Math.cos(rimAngle + facetAngle / 3);
    const kept: number[] = [];
    for (let v = 0; v < directions.length; v += 3) {
      const x = directions[v], y = directions[v + 1], z = directions[v + 2];
      let clear = true;
      for (const d of holes.directions) {
        if (d[0] * x + d[1] * y + d[2] * z > clearCos) {
          clear = false;
          break;
        }
      }
      if (clear) kept.push(v);
    }
    return kept;
  };

  const surface = (level: RimLevel, radius: number, kept: readonly number[]): Float64Array => {
    const points = new Float64Array((rimCount + kept.length) * 3);
    for (let h = 0; h < holeCount; h++) {
      const m = placements[h];
      for (let k = 0; k < n; k++) {
        const angle = (2 * Math.PI * k) / n;
        const x = level.rho * Math.cos(angle), y = level.rho * Math.sin(angle), z = level.z;
        const at = (h * n + k) * 3;
        points[at] = m[0] * x + m[4] * y + m[8] * z + m[12];
        points[at + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        points[at + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
      }
    }
    let at = rimCount * 3;
    for (const v of kept) {
      points[at++] = directions[v] * radius;
      points[at++] = directions[v + 1] * radius;
      points[at++] = directions[v + 2] * radius;
    }
    return points;
  };

  // Both surfaces share one hull, taken on the sphere whose rims open
  // widest: on the other every rim is narrower, each rim point moving
  // towards its own hole's axis, so the same triangles cannot fold. This
  // holds while the rims open about as wide on both (round holes); holes
  // that narrow outwards are left to the subtraction.
  if (!(Math.abs(outerLevel.angle - innerLevel.angle) < facetAngle / 3)) return null;
  const kept = clearCorners(Math.max(outerLevel.angle, innerLevel.angle));
  const outer = surface(outerLevel, outerR, kept);
  const inner = surface(innerLevel, innerR, kept);
  const connectivity = piercedConnectivity(kernel, outerLevel.angle >= innerLevel.angle ? outer : inner, holeCount, n);
  if (!connectivity) return null;
  const outerTriangles = connectivity;
  const innerTriangles = connectivity;

  const outerCount = outer.length / 3;
  const positions = new Float32Array(outer.length + inner.length);
  positions.set(outer);
  positions.set(inner, outer.length);
  const surfaceLength = outerTriangles.length + innerTriangles.length;
  const triangles = new Uint32Array(surfaceLength + 6 * rimCount);
  triangles.set(outerTriangles);
  for (let i = 0, at = outerTriangles.length; i < innerTriangles.length; i += 3, at += 3) {
    // The inner surface faces the centre.
    triangles[at] = innerTriangles[i] + outerCount;
    triangles[at + 1] = innerTriangles[i + 2] + outerCount;
    triangles[at + 2] = innerTriangles[i + 1] + outerCount;
  }
  if (!facesOutward(positions, triangles, 0, outerTriangles.length, 1)) return null;
  if (!facesOutward(positions, triangles, outerTriangles.length, surfaceLength, -1)) return null;

  // Each wall quad faces the hole's axis; every frame is a rotation, so
  // the winding found on one side holds for all.
  const facing = wallFacesAxis(outer, inner, holes.directions[0], n);
  let t = surfaceLength;
  for (let h = 0; h < holeCount; h++) {
    for (let k = 0; k < n; k++) {
      const k1 = (k + 1) % n;
      const o0 = h * n + k, o1 = h * n + k1;
      const i0 = outerCount + o0, i1 = outerCount + o1;
      if (facing) triangles.set([o0, o1, i1, o0, i1, i0], t);
      else triangles.set([o0, i1, o1, o0, i0, i1], t);
      t += 6;
    }
  }

  let shell: Manifold;
  try {
    shell = new kernel.Manifold(new kernel.Mesh({ numProp: 3, vertProperties: positions, triVerts: triangles }));
  } catch {
    return null;
  }
  if (shell.status() !== 'NoError' || shell.genus() !== holeCount - 1 || !(shell.volume() > 0)) {
    shell.delete();
    return null;
  }
  return shell;
}

/** Whether every triangle in the range faces away from the centre (sign 1) or towards it (−1). */
function facesOutward(positions: Float32Array, triangles: Uint32Array, from: number, to: number, sign: number): boolean {
  for (let i = from; i < to; i += 3) {
    const a = 3 * triangles[i], b = 3 * triangles[i + 1], c = 3 * triangles[i + 2];
    const ux = positions[b] - positions[a], uy = positions[b + 1] - positions[a + 1], uz = positions[b + 2] - positions[a + 2];
    const vx = positions[c] - positions[a], vy = positions[c + 1] - positions[a + 1], vz = positions[c + 2] - positions[a + 2];
    const nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (!(sign * (nx * positions[a] + ny * positions[a + 1] + nz * positions[a + 2]) > 0)) return false;
  }
  return true;
}

/** Whether the triangle (outer k, outer k+1, inner k+1) of the first hole faces its axis. */
function wallFacesAxis(outer: Float64Array, inner: Float64Array, axis: Vec3, n: number): boolean {
  const p = (points: Float64Array, i: number): Vec3 => [points[3 * i], points[3 * i + 1], points[3 * i + 2]];
  const a = p(outer, 0), b = p(outer, 1 % n), c = p(inner, 1 % n);
  const u: Vec3 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const v: Vec3 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  const normal: Vec3 = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
  // Towards the axis: against the rim point's offset from it.
  const along = a[0] * axis[0] + a[1] * axis[1] + a[2] * axis[2];
  const offset: Vec3 = [a[0] - along * axis[0], a[1] - along * axis[1], a[2] - along * axis[2]];
  return normal[0] * offset[0] + normal[1] * offset[1] + normal[2] * offset[2] < 0;
}
