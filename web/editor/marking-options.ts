// The choices of the marking and stand label controls, value then label, in display order.
import type { SegmentedOption } from '../controls/SegmentedControl';

/** The outline fonts of marking text and of the stand label. */
export const fontOptions: readonly SegmentedOption[] = [
  { value: 'modern', label: 'Modern' },
  { value: 'rounded', label: 'Rounded' },
  { value: 'technical', label: 'Technical' },
];

/** Relief or cut-in, for markings and the stand label. */
export const reliefOptions: readonly SegmentedOption[] = [
  { value: 'raised', label: 'Raised' },
  { value: 'engraved', label: 'Inset' },
];

export const placementOptions: readonly SegmentedOption[] = [
  { value: 'band', label: 'On band' },
  { value: 'surface', label: 'Surface frame' },
];

export const standBaseShapeOptions: readonly SegmentedOption[] = [
  { value: 'circle', label: 'Circle' },
  { value: 'square', label: 'Square' },
  { value: 'octagon', label: 'Octagon' },
];
