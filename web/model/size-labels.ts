/**
 * The labels of the size controls as the editor shows them for a record.
 * The worker names a size it cannot build with the same label.
 */
import type { DesignParameters } from './parameters';
import { featureWidthLabel } from './rules';

const fixedLabels = {
  rugbyAspectRatio: 'Length ratio',
  wallThickness: 'Wall thickness',
  seamWidth: 'Band thickness',
  standBallDiameter: 'Ball diameter',
  standSocketDepth: 'Socket depth',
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
