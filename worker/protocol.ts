/**
 * Messages between the studio and the generation worker, and the records
 * that carry a finished mesh.
 */
import type { ColorMode, DesignParameters } from '../web/model/parameters';

/** One build: the request number and the whole design record. */
export interface GenerationRequest {
  id: number;
  parameters: DesignParameters;
}

export interface GenerationSuccess {
  id: number;
  ok: true;
  result: GenerationResult;
}

export interface GenerationFailure {
  id: number;
  ok: false;
  error: string;
}

/** The worker's one answer to a request. */
export type GenerationReply = GenerationSuccess | GenerationFailure;

/** Figures of one mesh. */
export interface MeshStats {
  vertices: number;
  triangles: number;
  volume: number;
  surfaceArea: number;
  genus: number;
  watertight: boolean;
  nonManifoldEdges: number;
  components: number;
  componentVolumes: number[];
  buildTimeMs: number;
  dimensions: [number, number, number];
  warnings: string[];
}

/** A finished mesh: export mesh, preview mesh, materials per triangle, colours and figures. */
export interface GenerationResult {
  positions: Float32Array;
  indices: Uint32Array;
  previewPositions: Float32Array;
  previewIndices: Uint32Array;
  previewNormals: Float32Array;
  triangleMaterials: Uint8Array;
  previewTriangleMaterials: Uint8Array;
  color: string;
  detailColor: string;
  markingColor: string;
  colorMode: ColorMode;
  exportUpAxis?: 'y';
  stats: MeshStats;
}

/** The buffers a success reply hands over instead of copying, in their fixed order. */
export function resultTransferables(result: GenerationResult): ArrayBuffer[] {
  return [
    result.positions,
    result.indices,
    result.previewPositions,
    result.previewIndices,
    result.previewNormals,
    result.triangleMaterials,
    result.previewTriangleMaterials,
  ].map((list) => list.buffer as ArrayBuffer);
}
