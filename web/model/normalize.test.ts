import { describe, expect, it } from 'vitest';
import { markingDefaults } from './markings';
import {
  currentRecordVersion,
  normalizeParameters,
  recordVersionKey,
  toStoredParameters,
  upgradeStoredParameters,
} from './normalize';
import { defaultParameters, parameterKeys, type DesignParameters } from './parameters';
import { applyTemplate, findTemplate } from './templates';

const normalized = (stored: object) => normalizeParameters(stored);

describe('normalizeParameters', () => {
  it('gives the default record for an empty one, deriving the default cell frequency', () => {
    const result = normalized({});
    expect(result).toStrictEqual({ ...defaultParameters, customBands: [], markings: [] });
    expect(Object.keys(result)).toEqual(parameterKeys);
  });

  it.each([
    ['triangles on the default ball', { pattern: 'triangles' }, 2],
    ['a football design', { template: 'football', diameter: 240 }, 2],
    ['a volleyball design', { template: 'volleyball', diameter: 20 }, 8],
    ['a basketball design', { template: 'basketball' }, 8],
    ['a large fine hexagon ball', { diameter: 240, cellSize: 6.5, featureWidth: 1.3 }, 8],
    ['a tiny ball', { diameter: 20, cellSize: 30 }, 1],
    ['a 100 mm tennis ball', { template: 'tennis', diameter: 100, pattern: 'dots' }, 4],
    ['a diameter that is text', { diameter: 'large' }, 3],
  ])('derives cellFrequency when it was not stored: %s', (_, stored, frequency) => {
    expect(normalized(stored).cellFrequency).toBe(frequency);
  });

  it.each([0, 12, -3, 2.5, 'many', null])('takes a stored cellFrequency of %j as stored', (cellFrequency) => {
    expect(normalized({ cellFrequency, template: 'football' }).cellFrequency).toBe(cellFrequency);
  });

  it.each([
    [{ template: 'stand', designKind: 'ball' }, { designKind: 'stand' }],
    [{ designKind: 'stand' }, { designKind: 'stand', template: 'creative' }],
    [{ designKind: 'Stand' }, { designKind: 'ball' }],
    [{ template: 'rugby', shape: 'sphere' }, { shape: 'rugby' }],
    [{ shape: 'cube' }, { shape: 'sphere' }],
    [{ colorMode: 'single' }, { colorMode: 'single' }],
    [{ colorMode: 'mono' }, { colorMode: 'multi' }],
    [{ baseballStitchDensity: 54.5 }, { baseballStitchDensity: 55 }],
    [{ baseballStitchDensity: 200 }, { baseballStitchDensity: 96 }],
    [{ baseballStitchDensity: '60' }, { baseballStitchDensity: 54 }],
    [{ baseballStitchThickness: 0.1 }, { baseballStitchThickness: 0.3 }],
    [{ rugbyAspectRatio: 3 }, { rugbyAspectRatio: 1.8 }],
    [{ rugbyAspectRatio: Number.NaN }, { rugbyAspectRatio: 1.52 }],
    [{ standBaseShape: 'octagon' }, { standBaseShape: 'octagon' }],
    [{ standBaseShape: 'hexagon' }, { standBaseShape: 'circle' }],
    [{ standBallDiameter: 400, standBaseSize: 10 }, { standBallDiameter: 300, standBaseSize: 30 }],
    [{ standClearance: -1, standTextSize: 500, standTextDepth: 0 }, { standClearance: 0, standTextSize: 100, standTextDepth: 0.2 }],
    [{ standText: 'A'.repeat(30) }, { standText: 'A'.repeat(24) }],
    [{ standText: 42 }, { standText: 'BRIVEL' }],
    [{ standText: '' }, { standText: '' }],
    [{ standTextVectorData: { paths: [] } }, { standTextVectorData: '' }],
    [{ standTextFont: 'technical', standTextOperation: 'raised' }, { standTextFont: 'technical', standTextOperation: 'raised' }],
    [{ standTextFont: 'serif', standTextOperation: 'embossed' }, { standTextFont: 'modern', standTextOperation: 'engraved' }],
    [{ keychainEnabled: 'true' }, { keychainEnabled: false }],
    [{ keychainEnabled: true }, { keychainEnabled: true }],
    [{ keychainRoundness: 120, keychainRotation: -400 }, { keychainRoundness: 100, keychainRotation: -180 }],
    [{ keychainOuterDiameter: Infinity }, { keychainOuterDiameter: 10 }],
  ])('guards %j', (stored, expected) => {
    expect(normalized(stored)).toMatchObject(expected);
  });

  it.each([
    ['the hole by the outer diameter', { keychainOuterDiameter: 6, keychainHoleDiameter: 18 }, { keychainHoleDiameter: 4.4 }],
    ['the offset by the ring', { keychainOuterDiameter: 6, keychainHoleDiameter: 18, keychainSurfaceOffset: 4 }, { keychainSurfaceOffset: 0.256 }],
    ['a sunk loop untouched', { keychainSurfaceOffset: -20 }, { keychainSurfaceOffset: -8 }],
    ['the socket by height and ball', { standHeight: 6, standBallDiameter: 20, standSocketDepth: 60 }, { standSocketDepth: 4.8 }],
    ['the socket by the ball', { standHeight: 100, standBallDiameter: 20, standSocketDepth: 60 }, { standSocketDepth: 10 }],
    ['a shallow socket untouched', { standSocketDepth: 0.2 }, { standSocketDepth: 1 }],
  ])('bounds %s', (_, stored, expected) => {
    const result = normalized(stored);
    for (const [key, value] of Object.entries(expected)) {
      expect(result[key as keyof DesignParameters]).toBeCloseTo(value as number, 10);
    }
  });

  it('takes the unguarded keys as stored, whatever their type', () => {
    const stored = {
      template: 'mystery', mode: 'cube', pattern: 7, diameter: '72', ballColor: 12, seamWidth: -5,
      quality: 'ultra', density: 99, featureWidth: null,
    };
    expect(normalized(stored)).toMatchObject(stored);
  });

  it('carries extra keys along after the 54, in stored order, and survives a save and load', () => {
    const stored = { zeta: 1, diameter: 80, alpha: { nested: [1] } };
    const result = normalized(stored);
    expect(Object.keys(result)).toEqual([...parameterKeys, 'zeta', 'alpha']);
    expect(normalizeParameters(JSON.parse(JSON.stringify(result)))).toStrictEqual(result);
  });

  it('keeps the ball keys of a stand and the stand keys of a ball', () => {
    const stand = normalized({ designKind: 'stand', diameter: 99, mode: 'solid' });
    expect(stand).toMatchObject({ designKind: 'stand', diameter: 99, mode: 'solid' });
    const ball = normalized({ designKind: 'ball', standHeight: 40, standText: 'CUP' });
    expect(ball).toMatchObject({ designKind: 'ball', standHeight: 40, standText: 'CUP' });
  });

  it('does not change the stored record', () => {
    const stored = { markings: [{ id: 'a' }, { id: 'a' }], customBands: [{ tilt: 400 }], keychainHoleDiameter: 30 };
    const before = structuredClone(stored);
    normalizeParameters(stored);
    expect(stored).toEqual(before);
  });

  it.each([null, 7, 'text', true, []])('reads the stored value %j as a record without fields', (stored) => {
    expect(normalizeParameters(stored)).toStrictEqual({ ...defaultParameters, customBands: [], markings: [] });
  });

  it('carries the positions of a stored array as extra keys', () => {
    const result = normalizeParameters(['a', 'b']) as unknown as Record<string, unknown>;
    expect(result['0']).toBe('a');
    expect(result['1']).toBe('b');
    expect(Object.keys(result).filter((key) => !/^\d+$/.test(key))).toEqual(parameterKeys);
  });

  it('reads the two lists by their load rules', () => {
    const result = normalized({
      seamPattern: 'tennis',
      markings: [{ id: 'm', placement: 'surface' }, 'junk'],
      customBands: Array.from({ length: 10 }, (_, i) => ({ id: `b${i}`, curvature: 140 })),
    });
    expect(result.markings).toMatchObject([
      { id: 'm', placement: 'surface', position: 62, latitude: 20 },
      { id: 'marking-2', placement: 'band', position: 50, latitude: 0 },
    ]);
    expect(result.customBands.map((band) => band.id)).toEqual(['b0', 'b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7']);
    expect(result.customBands.every((band) => band.curvature === 100)).toBe(true);
  });

  it('keeps ten stored markings', () => {
    const markings = Array.from({ length: 10 }, (_, i) => ({ id: `m${i}` }));
    expect(normalized({ markings }).markings).toHaveLength(10);
  });

  it('gives repeated or empty marking and band ids fresh ones, keeping unique ids', () => {
    const result = normalized({
      markings: [{ id: 'x' }, { id: 'x' }, { id: '' }],
      customBands: [{ id: 'b' }, { id: 'b' }],
    });
    const markingIds = result.markings.map((marking) => marking.id);
    const bandIds = result.customBands.map((band) => band.id);
    expect(markingIds[0]).toBe('x');
    expect(bandIds[0]).toBe('b');
    expect(new Set(markingIds).size).toBe(3);
    expect(new Set(bandIds).size).toBe(2);
    expect(markingIds).not.toContain('');
  });
});

describe('the legacy single marking', () => {
  const legacy = (extra: object) => normalized({ markingType: 'text', ...extra });

  it.each([
    ['tennis', { placement: 'band', position: 50, latitude: 0 }],
    ['none', { placement: 'surface', position: 62, latitude: 20 }],
    ['', { placement: 'surface', position: 62, latitude: 20 }],
  ])('becomes one marking on a design with seams %j', (seamPattern, placed) => {
    const result = legacy({ seamPattern });
    expect(result.markings).toStrictEqual([
      { ...markingDefaults, id: 'legacy-marking', type: 'text', bandIndex: 0, ...placed },
    ]);
    expect(result.markingType).toBe('text');
  });

  it('takes the stored legacy values', () => {
    const [marking] = legacy({
      markingType: 'logo', markingOperation: 'raised', markingText: 'GO', markingLogoMask: 'mask',
      markingLogoName: 'a.png', markingSize: 40, markingHeight: 2,
    }).markings;
    expect(marking).toMatchObject({
      id: 'legacy-marking', type: 'logo', operation: 'raised', text: 'GO', logoMask: 'mask', logoName: 'a.png',
      size: 40, height: 2, vectorData: '', font: 'modern',
    });
    expect(marking.frameHeight).toBeCloseTo(1.44, 10);
  });

  it('reads stored legacy values of the wrong type by the marking rules', () => {
    const [marking] = legacy({
      markingType: 'banner', markingOperation: 7, markingText: ['A'], markingLogoMask: {}, markingLogoName: false,
      markingSize: 'big', markingHeight: '2',
    }).markings;
    expect(marking).toStrictEqual({
      ...markingDefaults, id: 'legacy-marking', type: 'text', operation: 'engraved', text: 'BRIVEL',
      logoMask: '', logoName: '', size: 28, height: 0.8, frameHeight: 0.9,
    });
  });

  it.each([
    ['the list is present but empty', { markings: [] }],
    ['the list is null', { markings: null }],
    ['the list is not a list', { markings: { 0: {} } }],
    ['the legacy type is none', { markingType: 'none' }],
    ['the legacy type is null', { markingType: null }],
  ])('is not converted when %s', (_, extra) => {
    expect(legacy(extra).markings).toEqual([]);
  });

  it('is not converted when no legacy type was stored', () => {
    expect(normalized({ markingText: 'OLD' }).markings).toEqual([]);
  });
});

describe('names that could reach a prototype', () => {
  const stored = () =>
    JSON.parse(
      '{"__proto__": {"diameter": 1, "polluted": true}, "constructor": {"prototype": {"polluted": true}},' +
        ' "prototype": {"polluted": true}, "safe": 1,' +
        ' "markings": [{"__proto__": {"id": "evil", "size": 99}, "constructor": 1}],' +
        ' "customBands": [{"__proto__": {"tilt": 45}}]}',
    );

  it('never change the result, its lists or shared objects', () => {
    const result = normalizeParameters(stored()) as unknown as Record<string, unknown>;
    expect(Object.getPrototypeOf(result)).toBe(Object.prototype);
    expect(Object.keys(result)).toEqual([...parameterKeys, 'safe']);
    expect(result.diameter).toBe(72);
    expect(result.polluted).toBeUndefined();
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(result.markings).toMatchObject([{ id: 'marking-1', size: 28 }]);
    expect(Object.keys((result.markings as object[])[0])).not.toContain('constructor');
    expect(result.customBands).toMatchObject([{ tilt: 0 }]);
  });

  it('stay out of copies made of the result', () => {
    const result = upgradeStoredParameters(stored());
    const copy = Object.assign({}, toStoredParameters(result));
    expect(Object.getPrototypeOf(copy)).toBe(Object.prototype);
  });
});

describe('upgradeStoredParameters', () => {
  const lattice = (template: string, extra: object = {}) => {
    const record = applyTemplate(findTemplate(template), '#000000');
    return JSON.parse(JSON.stringify({ ...record, mode: 'lattice', ...extra }));
  };

  it.each([
    ['ping-pong', { pattern: 'dots', wallThickness: 1.25, featureWidth: 2.8, density: 2 }],
    ['tennis', { pattern: 'dots', wallThickness: 1.6, featureWidth: 4.6, seamWidth: 5.2, seamDepth: 0.3, density: 2 }],
    ['football', { pattern: 'hexagons', wallThickness: 1.8, featureWidth: 1.35, cellSize: 6.5, cellFrequency: 2, seamWidth: 3.4, seamDepth: 0.3, density: 3 }],
    ['basketball', { pattern: 'hexagons', wallThickness: 1.8, featureWidth: 1.3, cellSize: 6.5, cellFrequency: 8, seamWidth: 3, seamDepth: 0.3, density: 3 }],
    ['volleyball', { pattern: 'hexagons', wallThickness: 1.8, featureWidth: 1.35, cellSize: 6.5, cellFrequency: 8, seamWidth: 4.2, seamDepth: 0.3, density: 3 }],
    ['golf', { pattern: 'dots', wallThickness: 1.4, featureWidth: 2.1, density: 3 }],
  ])('reopens an older lattice %s design perforated with its preset', (template, preset) => {
    const stored = lattice(template, {
      pattern: 'triangles', wallThickness: 5, featureWidth: 9, cellSize: 20, cellFrequency: 5, seamWidth: 7,
      seamDepth: 2, density: 1, diameter: 150, seamOperation: 'grooved',
    });
    const result = upgradeStoredParameters(stored);
    expect(result).toStrictEqual({
      ...normalizeParameters(stored),
      ...preset,
      mode: 'perforated',
      seamOperation: 'raised',
    });
    expect(result.diameter).toBe(150);
    expect(Object.keys(result)).toEqual(parameterKeys);
  });

  it.each([
    ['a perforated football', { template: 'football', mode: 'perforated', pattern: 'triangles' }],
    ['a lattice baseball', { template: 'baseball', mode: 'lattice' }],
    ['a lattice rugby ball', { template: 'rugby', mode: 'lattice' }],
    ['a lattice blank design', { template: 'creative', mode: 'lattice' }],
    ['a lattice design of an unknown template', { template: 'Football', mode: 'lattice' }],
  ])('leaves %s alone', (_, stored) => {
    expect(upgradeStoredParameters(stored)).toStrictEqual(normalizeParameters(stored));
  });

  it('never upgrades a record that carries the version marker', () => {
    const stored = lattice('football', { [recordVersionKey]: currentRecordVersion });
    const result = upgradeStoredParameters(stored);
    expect(result).toMatchObject({ mode: 'lattice', cellFrequency: 2, seamOperation: 'raised' });
    expect(result).toStrictEqual(normalizeParameters(stored));
  });

  it.each(['2', null, 1, Number.NaN, true])('upgrades a record whose marker is %j', (marker) => {
    expect(upgradeStoredParameters(lattice('tennis', { [recordVersionKey]: marker })).mode).toBe('perforated');
  });

  it('keeps a design the user switched to lattice across saves and loads', () => {
    const opened = upgradeStoredParameters(lattice('football'));
    expect(opened.mode).toBe('perforated');
    const edited: DesignParameters = { ...opened, mode: 'lattice', cellFrequency: 5 };
    const saved = JSON.parse(JSON.stringify(toStoredParameters(edited)));
    const reopened = upgradeStoredParameters(saved);
    expect(reopened).toMatchObject({ mode: 'lattice', cellFrequency: 5 });
    const again = upgradeStoredParameters(JSON.parse(JSON.stringify(toStoredParameters(reopened))));
    expect(again).toStrictEqual(reopened);
  });

  it('marks stored forms last, without touching the record in memory', () => {
    const record = applyTemplate(findTemplate('golf'), '#000000');
    const stored = toStoredParameters(record) as unknown as Record<string, unknown>;
    expect(Object.keys(stored)).toEqual([...parameterKeys, recordVersionKey]);
    expect(stored[recordVersionKey]).toBe(currentRecordVersion);
    expect(Object.keys(record)).toEqual(parameterKeys);
    const remarked = toStoredParameters(stored as unknown as DesignParameters) as unknown as Record<string, unknown>;
    expect(Object.keys(remarked)).toEqual(Object.keys(stored));
  });
});
