/**
 * Editing rules of the three controls that change more than their own key,
 * and the values the editor derives from a record. Every rule is a pure
 * function of the latest record and the chosen value.
 */
import { createCustomBand } from './markings';
import type { BodyMode, DesignParameters, SeamPattern, SurfacePattern } from './parameters';
import { findTemplate, type DesignTemplate } from './templates';

type DesignRecord = Readonly<DesignParameters>;

function isCell(pattern: unknown): boolean {
  return pattern === 'hexagons' || pattern === 'triangles';
}

/** New body mode; a lattice needs a cell pattern and a perforated body some pattern. */
export function changeMode(parameters: DesignRecord, mode: BodyMode): DesignParameters {
  const current = parameters.pattern;
  let pattern = current;
  if (mode === 'lattice' && (current === 'none' || current === 'dots' || current === 'spikes')) pattern = 'hexagons';
  else if (mode === 'perforated' && current === 'none') pattern = 'dots';
  return { ...parameters, mode, pattern };
}

/** New surface pattern; switching onto a cell pattern picks a fitting width and frequency. */
export function changePattern(parameters: DesignRecord, pattern: SurfacePattern): DesignParameters {
  if (isCell(pattern) && !isCell(parameters.pattern)) {
    const large = parameters.diameter >= 90;
    return {
      ...parameters,
      pattern,
      featureWidth: large ? 1.3 : 1.1,
      cellFrequency: large ? 8 : 6,
    };
  }
  return { ...parameters, pattern };
}

/** New seam layout; custom seams start with one band when there are none. The bands stay when leaving custom. */
export function changeSeamPattern(parameters: DesignRecord, seamPattern: SeamPattern): DesignParameters {
  const bands: unknown = parameters.customBands;
  if (seamPattern === 'custom' && (!Array.isArray(bands) || bands.length === 0)) {
    return { ...parameters, seamPattern, customBands: [createCustomBand(0)] };
  }
  return { ...parameters, seamPattern };
}

export function isCellPattern(parameters: Pick<DesignParameters, 'pattern'>): boolean {
  return isCell(parameters.pattern);
}

/** Football seams over a cell pattern: the editor shows the fixed 32 panels instead of a cell count. */
export function isFootballCells(parameters: Pick<DesignParameters, 'pattern' | 'seamPattern'>): boolean {
  return parameters.seamPattern === 'football' && isCellPattern(parameters);
}

export const footballPanelCount = 32;

export function cellCount(parameters: Pick<DesignParameters, 'pattern' | 'seamPattern' | 'cellFrequency'>): number {
  const f = parameters.cellFrequency;
  if (parameters.pattern === 'triangles') return 20 * f * f;
  if (isFootballCells(parameters)) return footballPanelCount;
  return 10 * f * f + 2;
}

/** Approximate size of one cell in mm. */
export function approxCellSize(
  parameters: Pick<DesignParameters, 'pattern' | 'seamPattern' | 'cellFrequency' | 'diameter'>,
): number {
  const d = parameters.diameter;
  return Math.sqrt((Math.PI * d * d) / Math.max(1, cellCount(parameters)));
}

/** Number of dots, spikes or perforation holes at the record's density. */
export function featureCount(parameters: Pick<DesignParameters, 'mode' | 'density'>): number {
  const k = parameters.mode === 'perforated' ? 2 ** Math.max(1, parameters.density) : parameters.density + 1;
  return 10 * k * k + 2;
}

/** What `featureWidth` means for the record's mode and pattern. */
export function featureWidthLabel(parameters: Pick<DesignParameters, 'mode' | 'pattern'>): string {
  switch (parameters.mode) {
    case 'lattice':
      return 'Strut thickness';
    case 'perforated':
      return parameters.pattern === 'dots' ? 'Hole diameter' : 'Rib thickness';
    default:
      return isCellPattern(parameters) ? 'Cell gap' : 'Feature width';
  }
}

/** The catalogue entry the design was opened from (the blank canvas for unknown ids). */
export function currentTemplate(parameters: Pick<DesignParameters, 'template'>): DesignTemplate {
  return findTemplate(parameters.template);
}

/** Icons are lucide glyph names. */
export type PatternIcon = 'circle' | 'triangle' | 'hexagon' | 'circle-dot' | 'sparkles';

export interface PatternOption {
  value: SurfacePattern;
  label: string;
  icon: PatternIcon;
  iconSize: number;
  disabled: boolean;
}

/** The choices of the pattern control, in order, for a body mode. */
export function patternOptions(mode: BodyMode): PatternOption[] {
  const lattice = mode === 'lattice';
  const perforated = mode === 'perforated';
  return [
    { value: 'none', label: 'None', icon: 'circle', iconSize: 15, disabled: lattice || perforated },
    { value: 'triangles', label: 'Triangles', icon: 'triangle', iconSize: 16, disabled: false },
    { value: 'hexagons', label: 'Hexagons', icon: 'hexagon', iconSize: 16, disabled: false },
    { value: 'dots', label: perforated ? 'Circles' : 'Dots', icon: 'circle-dot', iconSize: 16, disabled: lattice },
    { value: 'spikes', label: 'Spikes', icon: 'sparkles', iconSize: 16, disabled: lattice },
  ];
}
