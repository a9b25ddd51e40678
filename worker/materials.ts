/**
 * Materials per triangle. Solids are tagged through fresh kernel run
 * identifiers; the kernel carries each triangle's identifier through every
 * later boolean and transform, so after meshing the runs give the material.
 */
import type { Manifold } from 'manifold-3d';
import { consume } from './solids';

/** 0 body, 1 detail, 2 marking. */
export type TriangleMaterial = 0 | 1 | 2;

export type MaterialTag = 'body' | 'detail' | 'marking';

export function materialIndex(tag: string): TriangleMaterial {
  if (tag === 'body') return 0;
  if (tag === 'detail') return 1;
  return 2;
}

/** The original identifiers of one build, by tag word. */
export class MaterialRegistry {
  readonly body = new Set<number>();
  readonly detail = new Set<number>();
  readonly marking = new Set<number>();
  /**
   * The identifiers the finished mesh holds triangles of, with the area
   * of those triangles (mm²; 0 for body pieces), as `materialsFromRuns`
   * last read them.
   */
  readonly meshed = new Map<number, number>();

  add(tag: MaterialTag, originalId: number): void {
    this.setFor(tag).add(originalId);
  }

  /** Material of a run identifier: marking before detail; anything unknown is body. */
  materialOf(originalId: number): TriangleMaterial {
    if (this.marking.has(originalId)) return 2;
    if (this.detail.has(originalId)) return 1;
    return 0;
  }

  private setFor(tag: string): Set<number> {
    const index = materialIndex(tag);
    return index === 0 ? this.body : index === 1 ? this.detail : this.marking;
  }
}

/**
 * A copy of the solid under a fresh identifier, recorded under the tag;
 * the solid itself is released. Every triangle of the copy now counts as
 * that material, whatever it was tagged before.
 */
export function tagMaterial(solid: Manifold, registry: MaterialRegistry, tag: MaterialTag): Manifold {
  const tagged = consume(solid, () => solid.asOriginal());
  registry.add(tag, tagged.originalID());
  return tagged;
}

export interface MeshRuns {
  triVerts: ArrayLike<number>;
  runIndex?: ArrayLike<number>;
  runOriginalID?: ArrayLike<number>;
  /** The corners, `numProp` numbers each, x, y and z first. */
  vertProperties?: ArrayLike<number>;
  numProp?: number;
}

/** Area of the mesh's triangles from..to (triangle numbers), 0 without corners. */
function trianglesArea(mesh: MeshRuns, from: number, to: number): number {
  const v = mesh.vertProperties;
  const k = mesh.numProp ?? 3;
  if (!v) return 0;
  let area = 0;
  for (let t = from; t < to; t++) {
    const a = k * mesh.triVerts[3 * t];
    const b = k * mesh.triVerts[3 * t + 1];
    const c = k * mesh.triVerts[3 * t + 2];
    const ux = v[b] - v[a], uy = v[b + 1] - v[a + 1], uz = v[b + 2] - v[a + 2];
    const wx = v[c] - v[a], wy = v[c + 1] - v[a + 1], wz = v[c + 2] - v[a + 2];
    area += Math.hypot(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx) / 2;
  }
  return area;
}

/**
 * One material byte per triangle, from the runs of an extracted mesh; the
 * registry notes the identifiers of the runs that hold triangles, with
 * their area when the mesh has its corners.
 */
export function materialsFromRuns(mesh: MeshRuns, registry: MaterialRegistry): Uint8Array {
  const triangleCount = Math.floor(mesh.triVerts.length / 3);
  const materials = new Uint8Array(triangleCount);
  const ids = mesh.runOriginalID ?? [];
  const starts = mesh.runIndex ?? [];
  registry.meshed.clear();
  for (let run = 0; run < ids.length; run++) {
    const from = Math.floor((starts[run] ?? 0) / 3);
    const to = Math.min(run + 1 < starts.length ? Math.floor(starts[run + 1] / 3) : triangleCount, triangleCount);
    const material = registry.materialOf(ids[run]);
    // Only pieces that carry a colour of their own are measured; the body is merely noted.
    const area = material === 0 || to <= from ? 0 : trianglesArea(mesh, from, to);
    if (to > from) registry.meshed.set(ids[run], (registry.meshed.get(ids[run]) ?? 0) + area);
    if (material !== 0) materials.fill(material, from, to);
  }
  return materials;
}
