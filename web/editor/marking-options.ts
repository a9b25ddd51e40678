// The choices of the marking and stand label controls, value then label, in display order.
import type { SegmentedOption } from '../controls/SegmentedControl';
import { outlineFonts } from '../model/markings';
import { markingFonts } from '../outlines/fonts';

/** The outline fonts of marking text and of the stand label, named as their font files are. */
export const fontOptions: readonly SegmentedOption[] = outlineFonts.map((key) => ({ value: key, label: markingFonts[key].label }));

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
