import { describe, expect, it } from 'vitest';
import { createCustomBand } from './markings';
import { defaultParameters, type BodyMode, type DesignParameters, type SurfacePattern } from './parameters';
import {
  approxCellSize,
  cellCount,
  changeMode,
  changePattern,
  changeSeamPattern,
  currentTemplate,
  featureCount,
  featureWidthLabel,
  isCellPattern,
  isFootballCells,
  patternOptions,
} from './rules';
import { applyTemplate, findTemplate } from './templates';

const design = (overrides: Partial<DesignParameters> = {}): DesignParameters => ({ ...defaultParameters, ...overrides });

/** The keys whose values differ between two records. */
function changedKeys(before: DesignParameters, after: DesignParameters): string[] {
  return Object.keys(after).filter(
    (key) => JSON.stringify(before[key as keyof DesignParameters]) !== JSON.stringify(after[key as keyof DesignParameters]),
  );
}

describe('changeMode', () => {
  it.each<[BodyMode, SurfacePattern, BodyMode, SurfacePattern]>([
    ['lattice', 'hexagons', 'solid', 'hexagons'],
    ['solid', 'dots', 'lattice', 'hexagons'],
    ['solid', 'spikes', 'lattice', 'hexagons'],
    ['shell', 'none', 'lattice', 'hexagons'],
    ['solid', 'triangles', 'lattice', 'triangles'],
    ['shell', 'none', 'perforated', 'dots'],
    ['solid', 'spikes', 'perforated', 'spikes'],
    ['perforated', 'dots', 'shell', 'dots'],
    ['lattice', 'hexagons', 'shell', 'hexagons'],
    ['solid', 'none', 'shell', 'none'],
  ])('%s with %s, changed to %s, has %s', (mode, pattern, chosen, expected) => {
    const before = design({ mode, pattern, featureWidth: 5, cellFrequency: 2 });
    const after = changeMode(before, chosen);
    expect(after).toMatchObject({ mode: chosen, pattern: expected, featureWidth: 5, cellFrequency: 2 });
    expect(changedKeys(before, after).every((key) => key === 'mode' || key === 'pattern')).toBe(true);
    expect(before).toMatchObject({ mode, pattern });
  });
});

describe('changePattern', () => {
  it.each<[SurfacePattern, number, SurfacePattern, number, number]>([
    ['dots', 100, 'triangles', 1.3, 8],
    ['dots', 72, 'triangles', 1.1, 6],
    ['none', 90, 'hexagons', 1.3, 8],
    ['spikes', 89.9, 'hexagons', 1.1, 6],
    ['hexagons', 100, 'triangles', 2.4, 3],
    ['triangles', 72, 'hexagons', 2.4, 3],
    ['hexagons', 100, 'dots', 2.4, 3],
    ['dots', 100, 'spikes', 2.4, 3],
    ['hexagons', 100, 'none', 2.4, 3],
  ])('%s on a %d mm ball, changed to %s, gives width %d and frequency %d', (pattern, diameter, chosen, width, frequency) => {
    const before = design({ pattern, diameter });
    const after = changePattern(before, chosen);
    expect(after).toMatchObject({ pattern: chosen, featureWidth: width, cellFrequency: frequency, diameter });
    const allowed = ['pattern', 'featureWidth', 'cellFrequency'];
    expect(changedKeys(before, after).every((key) => allowed.includes(key))).toBe(true);
  });
});

describe('changeSeamPattern', () => {
  it('starts custom seams with one band when there are none', () => {
    const after = changeSeamPattern(design(), 'custom');
    expect(after.seamPattern).toBe('custom');
    expect(after.customBands).toHaveLength(1);
    expect(after.customBands[0]).toMatchObject({ rotation: 0, tilt: 0, curveAngle: 0, curvature: 50 });
    expect(defaultParameters.customBands).toEqual([]);
  });

  it('keeps the bands when leaving custom and when coming back', () => {
    const bands = [createCustomBand(0), createCustomBand(1)];
    const custom = design({ seamPattern: 'custom', customBands: bands });
    const tennis = changeSeamPattern(custom, 'tennis');
    expect(tennis.customBands).toBe(bands);
    const back = changeSeamPattern(tennis, 'custom');
    expect(back.customBands).toBe(bands);
  });

  it('composes with other rules applied to the latest record', () => {
    const after = changePattern(changeMode(changeSeamPattern(design(), 'football'), 'solid'), 'dots');
    expect(after).toMatchObject({ seamPattern: 'football', mode: 'solid', pattern: 'dots' });
  });
});

describe('derived values', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8].map((f, i) => [f, [12, 42, 92, 162, 252, 362, 492, 642][i], [20, 80, 180, 320, 500, 720, 980, 1280][i]]))(
    'frequency %i gives %i hexagon and %i triangle cells',
    (cellFrequency, hexagons, triangles) => {
      expect(cellCount(design({ cellFrequency, pattern: 'hexagons' }))).toBe(hexagons);
      expect(cellCount(design({ cellFrequency, pattern: 'triangles' }))).toBe(triangles);
    },
  );

  it.each([
    ['hexagons', 'football', true, 32],
    ['triangles', 'football', true, 180],
    ['dots', 'football', false, 92],
    ['hexagons', 'tennis', false, 92],
  ] as const)('%s with %s seams: football cells %s, count %i', (pattern, seamPattern, football, count) => {
    const record = design({ pattern, seamPattern });
    expect(isFootballCells(record)).toBe(football);
    expect(cellCount(record)).toBe(count);
  });

  it('takes the frequency unrounded', () => {
    expect(cellCount(design({ cellFrequency: 2.5 }))).toBe(64.5);
  });

  it('shows 92 cells of about 13.3 mm on the default ball, 32 panels on a football', () => {
    expect(cellCount(defaultParameters)).toBe(92);
    expect(approxCellSize(defaultParameters)).toBeCloseTo(13.305, 3);
    const football = applyTemplate(findTemplate('football'), '#000000');
    expect(isFootballCells(football)).toBe(true);
    expect(cellCount(football)).toBe(32);
  });

  it('never divides by a count below one', () => {
    expect(approxCellSize(design({ cellFrequency: 0, pattern: 'triangles', diameter: 10 }))).toBeCloseTo(Math.sqrt(Math.PI * 100), 10);
  });

  it.each([
    ['perforated', 1, 42], ['perforated', 2, 162], ['perforated', 3, 642], ['perforated', 0, 42],
    ['solid', 1, 42], ['shell', 2, 92], ['lattice', 3, 162],
  ] as const)('%s at density %i has %i features', (mode, density, count) => {
    expect(featureCount(design({ mode, density }))).toBe(count);
  });

  it.each([
    ['lattice', 'hexagons', 'Strut thickness'],
    ['perforated', 'dots', 'Hole diameter'],
    ['perforated', 'hexagons', 'Rib thickness'],
    ['solid', 'triangles', 'Cell gap'],
    ['shell', 'hexagons', 'Cell gap'],
    ['solid', 'dots', 'Feature width'],
    ['shell', 'none', 'Feature width'],
  ] as const)('labels the width of %s with %s "%s"', (mode, pattern, label) => {
    expect(featureWidthLabel(design({ mode, pattern }))).toBe(label);
  });

  it.each([
    ['hexagons', true], ['triangles', true], ['dots', false], ['spikes', false], ['none', false],
  ] as const)('%s is a cell pattern: %s', (pattern, cell) => {
    expect(isCellPattern(design({ pattern }))).toBe(cell);
  });

  it.each([
    ['golf', 'Golf'], ['mystery', 'Full creativity'], ['Golf', 'Full creativity'],
  ])('names the template %s "%s"', (template, name) => {
    expect(currentTemplate(design({ template })).name).toBe(name);
  });
});

describe('patternOptions', () => {
  it('offers the five patterns in order with their icons', () => {
    expect(patternOptions('solid').map(({ value, label, icon, iconSize }) => [value, label, icon, iconSize])).toEqual([
      ['none', 'None', 'circle', 15],
      ['triangles', 'Triangles', 'triangle', 16],
      ['hexagons', 'Hexagons', 'hexagon', 16],
      ['dots', 'Dots', 'circle-dot', 16],
      ['spikes', 'Spikes', 'sparkles', 16],
    ]);
  });

  it.each<[BodyMode, string[], string]>([
    ['solid', [], 'Dots'],
    ['shell', [], 'Dots'],
    ['perforated', ['none'], 'Circles'],
    ['lattice', ['none', 'dots', 'spikes'], 'Dots'],
  ])('in %s mode disables %j and calls dots "%s"', (mode, disabled, dotsLabel) => {
    const options = patternOptions(mode);
    expect(options.filter((option) => option.disabled).map((option) => option.value)).toEqual(disabled);
    expect(options.find((option) => option.value === 'dots')?.label).toBe(dotsLabel);
  });
});
