/**
 * The labels of the size controls as the editor shows them for a record,
 * and the range of each size the build makes. The worker names a size it
 * cannot build with the same label.
 */
import type { Marking } from './markings';
import type { DesignParameters } from './parameters';
import { featureWidthLabel } from './rules';

const fixedLabels = {
  rugbyAspectRatio: 'Length ratio',
  wallThickness: 'Wall thickness',
  seamWidth: 'Band thickness',
  baseballStitchThickness: 'Stitch thickness',
  keychainOuterDiameter: 'Loop diameter',
  keychainHoleDiameter: 'Hole diameter',
  keychainSurfaceOffset: 'Surface offset',
  standBallDiameter: 'Ball diameter',
  standSocketDepth: 'Socket depth',
  standClearance: 'Fit clearance',
  standHeight: 'Base height',
  standTextSize: 'Text size',
} as const;

/** The keys of the sizes a build reads, each shown by one slider. */
export type SizeKey =
  | keyof typeof fixedLabels
  | 'diameter'
  | 'featureWidth'
  | 'featureHeight'
  | 'seamDepth'
  | 'standBaseSize'
  | 'standTextDepth';

/** The sizes of one marking, each shown by one slider of the markings panel. */
export type MarkingSizeKey = 'size' | 'height' | 'framePadding' | 'frameHeight';

type LabelKeys = Pick<
  DesignParameters,
  'shape' | 'mode' | 'pattern' | 'effect' | 'seamOperation' | 'standBaseShape' | 'standTextOperation'
>;

/** The label of the slider that sets `key`, for the record's shape, modes and operations. */
export function sizeLabel(parameters: LabelKeys, key: SizeKey): string {
  switch (key) {
    case 'diameter':
      return parameters.shape === 'rugby' ? 'Length' : 'Diameter';
    case 'featureWidth':
      return featureWidthLabel(parameters);
    case 'featureHeight':
      return parameters.effect === 'raised' ? 'Relief height' : 'Groove depth';
    case 'seamDepth':
      return parameters.seamOperation === 'raised' ? 'Band height' : 'Band depth';
    case 'standBaseSize':
      return parameters.standBaseShape === 'circle' ? 'Base diameter' : 'Base width';
    case 'standTextDepth':
      return parameters.standTextOperation === 'raised' ? 'Relief height' : 'Engraving depth';
    default:
      return fixedLabels[key];
  }
}

/** The label of the markings panel's slider that sets `key` of the marking. */
export function markingSizeLabel(marking: { type: string; operation: Marking['operation'] }, key: MarkingSizeKey): string {
  switch (key) {
    case 'size':
      return marking.type === 'logo' ? 'Logo size' : 'Text size';
    case 'height':
      return marking.operation === 'raised' ? 'Relief height' : 'Engraving depth';
    case 'framePadding':
      return 'Frame size';
    case 'frameHeight':
      return 'Frame height';
  }
}

/**
 * What the build accepts of a size: it must be greater than 0 (`positive`),
 * at least 0 (`zero`), or any number up to the limit (`any`), and at most
 * `max`, in the size's unit (millimetres unless `ratio`).
 */
export interface SizeLimit {
  least: 'positive' | 'zero' | 'any';
  /** The largest value, or the largest for the record's other sizes. */
  max: number | ((parameters: Pick<DesignParameters, 'diameter'>) => number);
  ratio?: true;
}

/**
 * Upper end of the band thickness slider for a ball diameter, and the
 * widest band the seams are built with: wider bands overlap themselves
 * where the seam curves turn (measured: open edges or loose pieces on
 * most seam patterns at 0.5 of the diameter).
 */
export function seamWidthMax(diameter: number): number {
  return Math.max(8, Math.min(36, 0.4 * diameter));
}

/**
 * The largest value of each size that every design reading it builds (or
 * refuses for a reason of its own, such as a wall thicker than the ball's
 * radius), round and above both the slider's end and anything a stored
 * project is read back with. Bands are the exception: they end where
 * their slider ends, at 0.4 of the diameter (8 to 36 mm). A stand is bounded by its largest base; the
 * ball's features by its largest diameter; a marking's relief, the stand's
 * label depth and the loop by what stays a few thousand triangles at the
 * kernel's refinement. Frame height stops where the plate's build does.
 */
export const sizeLimits: Readonly<Record<SizeKey, SizeLimit>> = {
  diameter: { least: 'positive', max: 300 },
  rugbyAspectRatio: { least: 'positive', max: 3, ratio: true },
  wallThickness: { least: 'positive', max: 100 },
  featureWidth: { least: 'positive', max: 100 },
  featureHeight: { least: 'positive', max: 100 },
  seamWidth: { least: 'positive', max: (parameters) => seamWidthMax(parameters.diameter) },
  seamDepth: { least: 'positive', max: 100 },
  baseballStitchThickness: { least: 'positive', max: 10 },
  keychainOuterDiameter: { least: 'positive', max: 100 },
  keychainHoleDiameter: { least: 'positive', max: 100 },
  keychainSurfaceOffset: { least: 'any', max: 10 },
  standBallDiameter: { least: 'positive', max: 1000 },
  standSocketDepth: { least: 'positive', max: 500 },
  standClearance: { least: 'zero', max: 50 },
  standBaseSize: { least: 'positive', max: 1000 },
  standHeight: { least: 'positive', max: 500 },
  standTextSize: { least: 'positive', max: 1000 },
  standTextDepth: { least: 'positive', max: 5 },
};

export const markingSizeLimits: Readonly<Record<MarkingSizeKey, SizeLimit>> = {
  size: { least: 'positive', max: 200 },
  height: { least: 'positive', max: 20 },
  framePadding: { least: 'positive', max: 50 },
  frameHeight: { least: 'zero', max: 4 },
};

/**
 * The sentence for a value outside its size's range, naming the size as
 * `label` (null when the value is within it). Values that are not numbers
 * are outside every range.
 */
export function sizeRangeProblem(
  label: string,
  value: unknown,
  limit: SizeLimit,
  parameters: Pick<DesignParameters, 'diameter'>,
): string | null {
  const unit = limit.ratio ? '' : ' mm';
  const number = typeof value === 'number' ? value : Number.NaN;
  if (limit.least === 'positive' && !(number > 0)) return `${label} must be greater than 0${unit}.`;
  if (limit.least === 'zero' && !(number >= 0)) return `${label} must be at least 0${unit}.`;
  const max = typeof limit.max === 'number' ? limit.max : limit.max(parameters);
  if (!(number <= max)) return `${label} must be at most ${Number(max.toFixed(2))}${unit}.`;
  return null;
}
