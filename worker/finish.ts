/**
 * Turning the final solid of a build into a `GenerationResult`: the export
 * mesh, the crease-split preview mesh, materials per triangle, figures and
 * printability warnings.
 */
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import { sizeLabel } from '../web/model/size-labels';
import type { GenerationResult, MeshStats } from './protocol';
import { materialsFromRuns, type MaterialRegistry } from './materials';
import { classifyEdges, weldExportMesh } from './export-weld';
import { creasePreviewMesh, type FaceGroups } from './preview-normals';
import { keepParts, largestPart, noGeometryMessage, partVolumeFloor, withSolids, type KeptParts } from './solids';

/** Edges across which preview normals stay apart, in degrees. */
export const previewSharpAngle = 32;

/** Parts at or below this volume (mm³) are not counted as components. */
const componentVolumeFloor = partVolumeFloor;

export { noGeometryMessage };

/** How the report of a final solid the kernel does not accept starts; its status word follows. */
export const kernelReturnedPrefix = 'Geometry kernel returned ';

export const separatedPiecesMessage =
  'These settings cut the ball into separate pieces. Try shallower grooves, smaller holes or a thicker wall.';

/**
 * Share of the volume that finishing may leave out without a word. Over
 * the body matrix and 400 random designs the parts left out were either
 * scraps and slivers (0.002 to 0.1 mm³ each, together at most 0.08 % of
 * the ball) or pieces a printer would leave loose, from 0.9 % up.
 */
export const looseShareLimit = 0.0025;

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

export type KeptSolid = KeptParts;

/**
 * The solid cut down to its largest solid part and the cavities inside
 * it (`keepParts`): loose pieces, scraps and solids loose inside a void
 * are dropped, without a boolean.
 */
export function keepLargest(solid: Manifold): KeptSolid {
  return keepParts(solid, (_, volumes) => {
    const largest = largestPart(volumes);
    return largest === null ? null : [largest];
  });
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
  dense: 'Very dense mesh; slicing and export can take longer.',
  touching: 'Parts of the mesh touch only at an edge or corner; slicers may need to repair the STL file.',
} as const;

/** The sentence for features narrower than a nozzle can print, naming the control that sets their width. */
export function thinFeatureWarning(label: string): string {
  return `${label} below 0.8 mm may not print reliably with a 0.4 mm nozzle.`;
}

/**
 * The widths a design's print is judged on, each where the design builds
 * with it (and the editor shows its control): a shell's or a perforated
 * ball's wall, and the width of its struts, ribs, holes, cells or
 * features with that control's label. A solid ball has no wall, a ball
 * without pattern no features; a perforated football shell's ribs are its
 * bands. A stand's sizes are always printable.
 */
export interface PrintedWidths {
  wall: number | null;
  feature: { width: number; label: string } | null;
}

type WidthKeys = Pick<
  DesignParameters,
  'designKind' | 'mode' | 'pattern' | 'effect' | 'seamPattern' | 'seamOperation' | 'shape' | 'standBaseShape' | 'standTextOperation' | 'wallThickness' | 'featureWidth' | 'seamWidth'
>;

export function printedWidths(parameters: WidthKeys): PrintedWidths {
  if (parameters.designKind === 'stand') return { wall: null, feature: null };
  const wall = parameters.mode === 'shell' || parameters.mode === 'perforated' ? parameters.wallThickness : null;
  const networkShell = parameters.mode === 'perforated' && (parameters.pattern === 'hexagons' || parameters.pattern === 'triangles');
  if (networkShell && parameters.seamPattern === 'football') {
    return { wall, feature: { width: parameters.seamWidth, label: sizeLabel(parameters, 'seamWidth') } };
  }
  if (parameters.mode !== 'lattice' && parameters.pattern === 'none') return { wall, feature: null };
  return { wall, feature: { width: parameters.featureWidth, label: sizeLabel(parameters, 'featureWidth') } };
}

/** The printability sentences that apply, in their fixed order. */
export function collectWarnings(widths: PrintedWidths, watertight: boolean, triangleCount: number): string[] {
  const warnings: string[] = [];
  if (!watertight) warnings.push(warningTexts.openEdges);
  if (widths.wall !== null && widths.wall < 0.8) warnings.push(warningTexts.thinWall);
  if (widths.feature && widths.feature.width < 0.8) warnings.push(thinFeatureWarning(widths.feature.label));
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

type FinishParameters = WidthKeys & Pick<DesignParameters, 'ballColor' | 'detailColor' | 'markingColor' | 'colorMode'>;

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
    if (status !== 'NoError') throw new Error(`${kernelReturnedPrefix}${status}.`);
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
      warnings: collectWarnings(printedWidths(parameters), watertight, triangles),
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
