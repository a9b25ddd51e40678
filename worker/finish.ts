/**
 * Turning the final solid of a build into a `GenerationResult`: the export
 * mesh, the crease-split preview mesh, materials per triangle, figures and
 * printability warnings.
 */
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import type { GenerationResult, MeshStats } from './protocol';
import { materialsFromRuns, type MaterialRegistry } from './materials';
import { classifyEdges, weldExportMesh } from './export-weld';
import { creasePreviewMesh, type FaceGroups } from './preview-normals';
import { solidFromMesh, withSolids } from './solids';

/** Edges across which preview normals stay apart, in degrees. */
export const previewSharpAngle = 32;

/** Parts at or below this volume (mm³) are not counted as components. */
const componentVolumeFloor = 1e-6;

export const noGeometryMessage = 'The selected settings produced no printable geometry.';

export const separatedPiecesMessage =
  'These settings cut the ball into separate pieces. Try shallower grooves, smaller holes or a thicker wall.';

/**
 * Share of the volume that finishing may leave out without a word. Over
 * the body matrix and 400 random designs the parts left out were either
 * scraps and slivers (0.002 to 0.1 mm³ each, together at most 0.08 % of
 * the ball) or pieces a printer would leave loose, from 0.9 % up.
 */
const looseShareLimit = 0.0025;

/** Optional stage clock for measuring finishing; each stage reports its milliseconds. */
export type FinishStageTimer = (stage: FinishStage, milliseconds: number) => void;
export type FinishStage = 'components' | 'exportMesh' | 'weld' | 'previewMesh' | 'openEdges' | 'figures';

/**
 * The solid without parts that float apart from its largest part: the
 * largest solid part and the cavities it encloses. The solid is taken
 * over; the result belongs to the caller.
 */
export function keepLargestComponent(solid: Manifold): Manifold {
  return keepLargest(solid).solid;
}

export interface KeptSolid {
  solid: Manifold;
  /** Signed volumes of the kept solid's parts (its cavities negative), when known without splitting it again. */
  volumes: number[] | null;
  /** Volume of material left out: loose pieces, scraps, and solids loose inside a cavity. */
  droppedVolume: number;
  /** Volume of the solid as it came, before anything was left out. */
  wholeVolume: number;
}

/**
 * The kernel splits a solid into its connected surfaces: each outer
 * surface a part of positive volume and each cavity an inside-out part of
 * negative volume. Parts at or below the component floor are scraps and
 * are dropped as they are. Of the rest, the largest solid part is kept
 * with the cavities inside it, except cavities inside a loose solid that
 * sits in one of its voids; solids inside a void, and everything outside
 * the largest part, are dropped. The kept parts are put back together
 * without a boolean: they never intersect, being surfaces of one solid.
 */
export function keepLargest(solid: Manifold): KeptSolid {
  return withSolids((scope) => {
    scope.track(solid);
    const parts = scope.trackAll(solid.decompose());
    const volumes = parts.map((part) => part.volume());
    const wholeVolume = volumes.reduce((sum, volume) => sum + volume, 0);
    const asItIs = (): KeptSolid => ({ solid: scope.keep(solid), volumes, droppedVolume: 0, wholeVolume });
    if (parts.length <= 1) return asItIs();
    let largest = -1;
    for (let i = 0; i < parts.length; i++) {
      if (volumes[i] <= componentVolumeFloor) continue;
      if (largest < 0 || volumes[i] > volumes[largest]) largest = i;
    }
    // Nothing but scraps: leave the solid to the emptiness check.
    if (largest < 0) return asItIs();
    const loose = parts.map((_, i) => i).filter((i) => i !== largest && volumes[i] > componentVolumeFloor);
    const kept = [largest];
    const cavities = parts.map((_, i) => i).filter((i) => volumes[i] < -componentVolumeFloor);
    // With no other solid part, every cavity lies in the largest one.
    if (loose.length === 0) kept.push(...cavities);
    else if (cavities.length > 0) {
      const surfaces = new Map<number, PartSurface>();
      const surface = (i: number) => surfaces.get(i) ?? surfaces.set(i, partSurface(parts[i])).get(i)!;
      for (const c of cavities) {
        const point = innerPointOf(surface(c));
        if (!surfaceEncloses(surface(largest), point)) continue;
        if (loose.some((i) => surfaceEncloses(surface(i), point))) continue;
        kept.push(c);
      }
    }
    if (kept.length === parts.length) return asItIs();
    const keptVolumes = kept.map((i) => volumes[i]);
    const keptVolume = keptVolumes.reduce((sum, volume) => sum + volume, 0);
    const result = kept.length === 1 ? scope.keep(parts[largest]) : joinParts(kept.map((i) => parts[i]));
    return { solid: result, volumes: keptVolumes, droppedVolume: wholeVolume - keptVolume, wholeVolume };
  });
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
    vertProperties.set(extractPositions(mesh.vertProperties, mesh.numProp), 3 * vertex);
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
    positions: extractPositions(mesh.vertProperties, mesh.numProp),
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
    const a = 3 * indices[t], b = 3 * indices[t + 1], c = 3 * indices[t + 2];
    const e1x = p[b] - p[a], e1y = p[b + 1] - p[a + 1], e1z = p[b + 2] - p[a + 2];
    const e2x = p[c] - p[a], e2y = p[c + 1] - p[a + 1], e2z = p[c + 2] - p[a + 2];
    const hx = d[1] * e2z - d[2] * e2y, hy = d[2] * e2x - d[0] * e2z, hz = d[0] * e2y - d[1] * e2x;
    const det = e1x * hx + e1y * hy + e1z * hz;
    if (det === 0) continue;
    const sx = o[0] - p[a], sy = o[1] - p[a + 1], sz = o[2] - p[a + 2];
    const u = (sx * hx + sy * hy + sz * hz) / det;
    if (u < 0 || u > 1) continue;
    const qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
    const v = (d[0] * qx + d[1] * qy + d[2] * qz) / det;
    if (v < 0 || u + v > 1) continue;
    if ((e2x * qx + e2y * qy + e2z * qz) / det > 0) crossings++;
  }
  return crossings;
}

/** Number of distinct undirected edges not used by exactly two triangles. */
export function countOpenEdges(indices: ArrayLike<number>): number {
  return classifyEdges(indices).open;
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
  touching: 'Parts of the mesh touch only at an edge or corner; slicers may need to repair the STL file.',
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

/** The original faces and runs of the triangles kept by the weld, in their order. */
function keptFaceGroups(mesh: FaceGroups, kept: Uint32Array): FaceGroups {
  const faceID = new Uint32Array(kept.length);
  for (let k = 0; k < kept.length; k++) faceID[k] = mesh.faceID[kept[k]];
  const runs = mesh.runIndex.length - 1;
  const runIndex = new Uint32Array(Math.max(runs, 0) + 1);
  let k = 0;
  for (let r = 0; r < runs; r++) {
    const end = mesh.runIndex[r + 1] / 3;
    while (k < kept.length && kept[k] < end) k++;
    runIndex[r + 1] = 3 * k;
  }
  return { faceID, runIndex };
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
    // A solid with no volume (flattened by a zero scale, say) prints nothing either.
    if (final.isEmpty() || !(final.volume() > componentVolumeFloor)) throw new Error(noGeometryMessage);
    if (kept.droppedVolume > looseShareLimit * Math.abs(kept.wholeVolume)) throw new Error(separatedPiecesMessage);
    lap('components');

    const mesh = final.getMesh();
    const kernelPositions = extractPositions(mesh.vertProperties, mesh.numProp);
    const kernelIndices = new Uint32Array(mesh.triVerts);
    const kernelMaterials = materialsFromRuns(mesh, registry);
    lap('exportMesh');

    // Corners at one 32-bit position become one vertex, as every STL reader makes them.
    const weld = weldExportMesh(kernelPositions, kernelIndices);
    const { positions, indices } = weld;
    const keptTriangles = weld.keptTriangles;
    const triangleMaterials = keptTriangles ? Uint8Array.from(keptTriangles, (t) => kernelMaterials[t]) : kernelMaterials;
    const faces = keptTriangles ? keptFaceGroups(mesh, keptTriangles) : mesh;
    lap('weld');

    let preview = creasePreviewMesh(positions, indices, previewSharpAngle, faces);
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

    // The file as its reader welds it: the edges the weld pass counted in the mesh it returned.
    const nonManifoldEdges = weld.edges.unpaired;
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
    if (!weld.clean) stats.warnings.push(warningTexts.touching);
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
