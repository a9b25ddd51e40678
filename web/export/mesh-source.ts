/**
 * The part of a generation result that the file writers read, and the turn
 * that brings a stand's +Y up direction to the +Z up of mesh files.
 */
import type { GenerationResult } from '../../worker/protocol';

/**
 * The fields of a `GenerationResult` that the STL and 3MF writers read. Every
 * generation result is one; the colour and mode fields are read as the
 * stored texts they echo, so any text is accepted there.
 */
export type ExportSource = Pick<GenerationResult, 'positions' | 'indices'> & {
  /** "y" for stands, which are built with +Y up; absent for balls. */
  exportUpAxis?: string;
  /** One material byte per triangle: 0 body, 1 detail, 2 marking. */
  triangleMaterials?: ArrayLike<number>;
  colorMode?: string;
  color?: string;
  detailColor?: string;
  markingColor?: string;
};

/** A result counts as a stand exactly when its up axis is "y". */
export function isStandSource(source: Pick<ExportSource, 'exportUpAxis'>): boolean {
  return source.exportUpAxis === 'y';
}

/**
 * The vertex positions in file coordinates. A stand's (x, y, z) becomes
 * (x, −z, y), a quarter turn about X that keeps every triangle's orientation;
 * anything else is returned as it is. The source itself is never changed.
 */
export function exportPositions(source: Pick<ExportSource, 'positions' | 'exportUpAxis'>): Float32Array {
  const positions = source.positions;
  if (!isStandSource(source)) return positions;
  const turned = new Float32Array(positions.length);
  for (let i = 0; i + 2 < positions.length; i += 3) {
    turned[i] = positions[i];
    turned[i + 1] = -positions[i + 2];
    turned[i + 2] = positions[i + 1];
  }
  return turned;
}
