// The choices of the control panel's segmented controls, value then label, in display order.
import type { SegmentedOption } from '../controls/SegmentedControl';
import { storedText } from './stored-text';

export const colorModeOptions: readonly SegmentedOption[] = [
  { value: 'single', label: 'One color' },
  { value: 'multi', label: 'Multicolor' },
];

export const modeOptions: readonly SegmentedOption[] = [
  { value: 'solid', label: 'Solid' },
  { value: 'shell', label: 'Hollow shell' },
  { value: 'perforated', label: 'Perforated' },
  { value: 'lattice', label: 'Airless lattice' },
];

export const seamPatternOptions: readonly SegmentedOption[] = [
  { value: 'none', label: 'None' },
  { value: 'custom', label: 'Custom' },
  { value: 'tennis', label: 'Tennis' },
  { value: 'football', label: 'Football' },
  { value: 'basketball', label: 'Basketball' },
  { value: 'volleyball', label: 'Volleyball' },
  { value: 'baseball', label: 'Baseball' },
  { value: 'rugby', label: 'Rugby' },
];

export const effectOptions: readonly SegmentedOption[] = [
  { value: 'raised', label: 'Raised' },
  { value: 'grooved', label: 'Grooved' },
];

export const seamOperationOptions: readonly SegmentedOption[] = [
  { value: 'grooved', label: 'Inset' },
  { value: 'raised', label: 'Raised' },
];

export const seamProfileOptions: readonly SegmentedOption[] = [
  { value: 'flat', label: 'Flat' },
  { value: 'rounded', label: 'Rounded' },
];

export const keychainOptions: readonly SegmentedOption[] = [
  { value: 'off', label: 'Off' },
  { value: 'on', label: 'Add loop' },
];

export const qualityOptions: readonly SegmentedOption[] = [
  { value: 'draft', label: 'Draft' },
  { value: 'standard', label: 'Standard' },
  { value: 'fine', label: 'Fine' },
];

/** The label of a value in an option table; a stored value that matches no option shows as it was stored. */
export function optionLabel(options: readonly SegmentedOption[], value: unknown): string {
  return options.find((option) => option.value === value)?.label ?? storedText(value);
}
