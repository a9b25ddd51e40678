/**
 * Turning the final solid of a build into a `GenerationResult`: the export
 * mesh, the crease-split preview mesh, materials per triangle, figures and
 * printability warnings.
 */
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import type { GenerationResult, MeshStats } from './protocol';
import { materialsFromRuns, type MaterialRegistry } from './materials';
import { creasePreviewMesh } from './preview-normals';
import { withSolids } from './solids';

/** Edges across which preview normals stay apart, in degrees. */
export const previewSharpAngle = 32;

/** Parts at or below this volume (mm³) are not counted as components. */
const componentVolumeFloor = 1e-6;

export const noGeometryMessage = 'The selected settings produced no printable geometry.';

/** Optional stage clock for measuring finishing; each stage reports its milliseconds. */
export type FinishStageTimer = (stage: FinishStage, milliseconds: number) => void;
export type FinishStage = 'components' | 'exportMesh' | 'previewMesh' | 'openEdges' | 'figures';

/**
 * The solid without parts that float apart from its largest part. A
 * cavity is split off by the kernel as an inside-out part of negative
 * volume, so parts are ranked by signed volume (largest first, the
 * kernel's order among equals) and the solid is cut down to the largest
 * one, which keeps its cavities. The solid is taken over; the result
 * belongs to the caller.
 */
export function keepLargestComponent(solid: Manifold): Manifold {
  return keepLargest(solid).solid;
}

function keepLargest(solid: Manifold): { solid: Manifold; volumes: number[] | null } {
  return withSolids((scope) => {
    scope.track(solid);
    const parts = scope.trackAll(solid.decompose());
    const volumes = parts.map((part) => part.volume());
    let largest = 0;
    for (let i = 1; i < parts.length; i++) if (volumes[i] > volumes[largest]) largest = i;
    // With cavities alone beside the largest part, cutting would change nothing.
    const islands = volumes.some((volume, i) => i !== largest && volume > 0);
    if (!islands) return { solid: scope.keep(solid), volumes };
    return { solid: solid.intersect(parts[largest]), volumes: null };
  });
}

/**
 * Number of distinct undirected edges not used by exactly two triangles.
 * Edges are bucketed by their smaller vertex in typed arrays, so the count
 * runs in linear time without a hash map.
 */
export function countOpenEdges(indices: ArrayLike<number>): number {
  const halfedges = indices.length - (indices.length % 3);
  if (halfedges === 0) return 0;
  let vertexCount = 0;
  for (let i = 0; i < halfedges; i++) if (indices[i] >= vertexCount) vertexCount = indices[i] + 1;
  const start = new Uint32Array(vertexCount + 1);
  for (let h = 0; h < halfedges; h++) {
    const a = indices[h];
    const b = indices[h % 3 === 2 ? h - 2 : h + 1];
    start[(a < b ? a : b) + 1]++;
  }
  for (let v = 0; v < vertexCount; v++) start[v + 1] += start[v];
  const fill = start.slice(0, vertexCount);
  const other = new Uint32Array(halfedges);
  for (let h = 0; h < halfedges; h++) {
    const a = indices[h];
    const b = indices[h % 3 === 2 ? h - 2 : h + 1];
    if (a < b) other[fill[a]++] = b;
    else other[fill[b]++] = a;
  }
  let open = 0;
  for (let v = 0; v < vertexCount; v++) {
    const from = start[v];
    const to = start[v + 1];
    // Buckets hold a handful of edges: insertion sort, then count the runs.
    for (let i = from + 1; i < to; i++) {
      const x = other[i];
      let j = i - 1;
      while (j >= from && other[j] > x) {
        other[j + 1] = other[j];
        j--;
      }
      other[j + 1] = x;
    }
    let i = from;
    while (i < to) {
      let j = i + 1;
      while (j < to && other[j] === other[i]) j++;
      if (j - i !== 2) open++;
      i = j;
    }
  }
  return open;
}

/** Extent along x, y and z of the positions; zeros for none. */
export function meshDimensions(positions: ArrayLike<number>): [number, number, number] {
  if (positions.length < 3) return [0, 0, 0];
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i + 2 < positions.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      const value = positions[i + k];
      if (value < min[k]) min[k] = value;
      if (value > max[k]) max[k] = value;
    }
  }
  return [max[0] - min[0], max[1] - min[1], max[2] - min[2]];
}

/** The first three channels of every vertex, as a new list. */
export function extractPositions(vertProperties: Float32Array, numProp: number): Float32Array {
  if (numProp === 3) return vertProperties.slice();
  const count = Math.floor(vertProperties.length / numProp);
  const out = new Float32Array(count * 3);
  for (let v = 0; v < count; v++) {
    out[3 * v] = vertProperties[v * numProp];
    out[3 * v + 1] = vertProperties[v * numProp + 1];
    out[3 * v + 2] = vertProperties[v * numProp + 2];
  }
  return out;
}

/** Channels 3, 4 and 5 of every vertex, as a new list. */
export function extractNormals(vertProperties: Float32Array, numProp: number): Float32Array {
  const count = Math.floor(vertProperties.length / numProp);
  const out = new Float32Array(count * 3);
  for (let v = 0; v < count; v++) {
    out[3 * v] = vertProperties[v * numProp + 3];
    out[3 * v + 1] = vertProperties[v * numProp + 4];
    out[3 * v + 2] = vertProperties[v * numProp + 5];
  }
  return out;
}

export const warningTexts = {
  openEdges: 'Mesh contains open or non-manifold edges.',
  thinWall: 'Wall thickness below 0.8 mm may be fragile on FDM printers.',
  thinFeature: 'Features below 0.8 mm may not print reliably with a 0.4 mm nozzle.',
  dense: 'Very dense mesh; slicing and export can take longer.',
} as const;

/** The printability sentences that apply, in their fixed order. */
export function collectWarnings(wall: number, feature: number, watertight: boolean, triangleCount: number): string[] {
  const warnings: string[] = [];
  if (!watertight) warnings.push(warningTexts.openEdges);
  if (wall < 0.8) warnings.push(warningTexts.thinWall);
  if (feature < 0.8) warnings.push(warningTexts.thinFeature);
  if (triangleCount > 500000) warnings.push(warningTexts.dense);
  return warnings;
}

type FinishParameters = Pick<
  DesignParameters,
  | 'designKind'
  | 'standHeight'
  | 'standBaseSize'
  | 'standTextDepth'
  | 'wallThickness'
  | 'featureWidth'
  | 'ballColor'
  | 'detailColor'
  | 'markingColor'
  | 'colorMode'
>;

/**
 * The result of a build from its final solid, which is taken over and
 * released. `startTime` is a `performance.now()` reading from the start of
 * the build.
 */
export function finishMesh(
  solid: Manifold,
  parameters: FinishParameters,
  registry: MaterialRegistry,
  startTime: number,
  exportUpAxis?: 'y',
  timer?: FinishStageTimer,
): GenerationResult {
  let clock = performance.now();
  const lap = (stage: FinishStage) => {
    if (!timer) return;
    const now = performance.now();
    timer(stage, now - clock);
    clock = now;
  };

  return withSolids((scope) => {
    const kept = keepLargest(solid);
    const final = scope.track(kept.solid);
    const status = final.status();
    if (status !== 'NoError') throw new Error(`Geometry kernel returned ${status}.`);
    if (final.isEmpty()) throw new Error(noGeometryMessage);
    lap('components');

    const mesh = final.getMesh();
    const positions = extractPositions(mesh.vertProperties, mesh.numProp);
    const indices = new Uint32Array(mesh.triVerts);
    const triangleMaterials = materialsFromRuns(mesh, registry);
    lap('exportMesh');

    let preview = creasePreviewMesh(positions, indices, previewSharpAngle, mesh);
    let previewTriangleMaterials: Uint8Array;
    if (preview) {
      // Same triangles in the same order as the export mesh.
      previewTriangleMaterials = triangleMaterials.slice();
    } else {
      // Not a closed manifold in index space: let the kernel split the normals.
      const withNormals = scope.track(final.calculateNormals(0, previewSharpAngle));
      const normalMesh = withNormals.getMesh(0);
      preview = {
        positions: extractPositions(normalMesh.vertProperties, normalMesh.numProp),
        indices: new Uint32Array(normalMesh.triVerts),
        normals: extractNormals(normalMesh.vertProperties, normalMesh.numProp),
      };
      previewTriangleMaterials = materialsFromRuns(normalMesh, registry);
    }
    lap('previewMesh');

    const nonManifoldEdges = countOpenEdges(indices);
    const triangles = indices.length / 3;
    const watertight = nonManifoldEdges === 0;
    lap('openEdges');

    const partVolumes = kept.volumes ?? scope.trackAll(final.decompose()).map((part) => part.volume());
    const componentVolumes = partVolumes.filter((volume) => volume > componentVolumeFloor).sort((a, b) => b - a);
    const stand = parameters.designKind === 'stand';
    const wall = stand ? Math.max(1, Math.min(parameters.standHeight, parameters.standBaseSize) / 4) : parameters.wallThickness;
    const feature = stand ? Math.max(0.8, parameters.standTextDepth) : parameters.featureWidth;
    const stats: MeshStats = {
      vertices: positions.length / 3,
      triangles,
      volume: final.volume(),
      surfaceArea: final.surfaceArea(),
      genus: final.genus(),
      watertight,
      nonManifoldEdges,
      components: componentVolumes.length,
      componentVolumes,
      buildTimeMs: performance.now() - startTime,
      dimensions: meshDimensions(positions),
      warnings: collectWarnings(wall, feature, watertight, triangles),
    };
    lap('figures');

    const result: GenerationResult = {
      positions,
      indices,
      previewPositions: preview.positions,
      previewIndices: preview.indices,
      previewNormals: preview.normals,
      triangleMaterials,
      previewTriangleMaterials,
      color: parameters.ballColor,
      detailColor: parameters.detailColor,
      markingColor: parameters.markingColor,
      colorMode: parameters.colorMode,
      ...(exportUpAxis ? { exportUpAxis } : {}),
      stats,
    };
    return result;
  });
}
