import { afterEach, describe, expect, it, vi } from 'vitest';
import { createId } from './ids';
import {
  bandLabels,
  createCustomBand,
  createMarking,
  createMarkingForDesign,
  markingDefaults,
  maxCustomBands,
  maxMarkings,
  readStoredCustomBands,
  readStoredMarking,
  readStoredMarkings,
} from './markings';
import { defaultParameters, type SeamPattern } from './parameters';

const uuidForm = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('new ids', () => {
  it('are random UUIDs where the platform has them', () => {
    expect(createId('marking')).toMatch(uuidForm);
    expect(createId('marking')).not.toBe(createId('marking'));
  });

  it.each([
    ['without randomUUID (insecure context)', { getRandomValues: (a: Uint32Array) => a.fill(0xabcdef) }],
    ['without any crypto object', undefined],
  ])('fall back to kind, time and hex %s', (_, crypto) => {
    vi.stubGlobal('crypto', crypto);
    const before = Date.now();
    const id = createId('custom-band');
    const match = /^custom-band-(\d+)-([0-9a-f]+)$/.exec(id);
    expect(match).not.toBeNull();
    expect(Number(match![1])).toBeGreaterThanOrEqual(before);
    expect(Number(match![1])).toBeLessThanOrEqual(Date.now());
  });
});

describe('createMarking', () => {
  it.each(['text', 'logo'] as const)('makes a %s marking with every default', (type) => {
    const marking = createMarking(type);
    expect(marking).toStrictEqual({ id: marking.id, type, ...markingDefaults });
    expect(Object.keys(marking)).toEqual([
      'id', 'type', 'operation', 'text', 'logoMask', 'vectorData', 'logoName', 'font', 'placement',
      'size', 'height', 'bandIndex', 'position', 'latitude', 'rotation', 'framePadding', 'frameHeight',
    ]);
    expect(marking.id).toMatch(uuidForm);
  });

  it('holds the documented defaults', () => {
    expect(markingDefaults).toStrictEqual({
      operation: 'engraved', text: 'BRIVEL', logoMask: '', vectorData: '', logoName: '', font: 'modern',
      placement: 'surface', size: 28, height: 0.8, bandIndex: 0, position: 62, latitude: 20, rotation: 0,
      framePadding: 3, frameHeight: 0.9,
    });
  });

  it.each<[SeamPattern, string, number, number]>([
    ['none', 'surface', 62, 20],
    ['tennis', 'band', 50, 0],
    ['custom', 'band', 50, 0],
  ])('places a marking added to a design with seams %s', (seamPattern, placement, position, latitude) => {
    const marking = createMarkingForDesign('text', { seamPattern });
    expect(marking).toMatchObject({ placement, position, latitude, type: 'text', size: 28 });
  });

  it('limits both lists to eight', () => {
    expect([maxMarkings, maxCustomBands]).toEqual([8, 8]);
  });
});

describe('createCustomBand', () => {
  it.each([
    [0, 0, 0, 0],
    [1, 45, 35, 45],
    [2, 90, 0, 45],
    [3, 135, 35, 0],
    [4, -180, 0, 45],
    [5, -135, 35, 45],
    [6, -90, 0, 0],
    [7, -45, 35, 45],
    [8, 0, 0, 45],
    [9, 45, 35, 0],
  ])('staggers band %i to rotation %i, tilt %i, curve angle %i', (index, rotation, tilt, curveAngle) => {
    const band = createCustomBand(index);
    expect(band).toStrictEqual({ id: band.id, rotation, tilt, curveAngle, curvature: 50 });
  });

  it('starts at index 0 when none is given', () => {
    expect(createCustomBand()).toMatchObject({ rotation: 0, tilt: 0, curveAngle: 0, curvature: 50 });
  });
});

describe('bandLabels', () => {
  const bands = [createCustomBand(0), createCustomBand(1), createCustomBand(2)];
  it.each<[SeamPattern, typeof bands, string[]]>([
    ['custom', bands, ['Band 1', 'Band 2', 'Band 3']],
    ['custom', [], []],
    ['basketball', [], ['Horizontal', 'Vertical', 'Curved']],
    ['volleyball', bands, ['1', '2', '3', '4', '5', '6']],
    ['football', [], ['1', '2', '3', '4', '5', '6']],
    ['tennis', bands, ['1']],
    ['none', [], ['1']],
    ['baseball', [], ['1']],
    ['rugby', [], ['1']],
  ])('of %s seams with %j', (seamPattern, customBands, labels) => {
    expect(bandLabels({ ...defaultParameters, seamPattern, customBands })).toEqual(labels);
  });
});

describe('reading a stored marking', () => {
  it.each([
    ['no seams, no placement', {}, false, 'surface', 62, 20],
    ['seams, no placement', {}, true, 'band', 50, 0],
    ['seams, empty placement', { placement: '' }, true, 'band', 50, 0],
    ['seams, surface placement', { placement: 'surface' }, true, 'surface', 62, 20],
    ['no seams, band placement', { placement: 'band' }, false, 'band', 50, 0],
    ['no seams, unknown placement', { placement: 'sky' }, false, 'surface', 50, 0],
    ['stored values clamped', { position: 140, latitude: -90 }, false, 'surface', 100, -75],
    ['numeric text is absent', { position: '30', latitude: '10' }, false, 'surface', 62, 20],
  ])('%s', (_, entry, seamsSet, placement, position, latitude) => {
    expect(readStoredMarking(entry, 1, seamsSet)).toMatchObject({ placement, position, latitude });
  });

  it.each([
    [-3, 0],
    [2.5, 3],
    [1.49, 1],
    ['2', 0],
    [Number.NaN, 0],
  ])('reads bandIndex %j as %i', (bandIndex, expected) => {
    expect(readStoredMarking({ bandIndex }, 1, true).bandIndex).toBe(expected);
  });

  it.each([
    [{ height: 2 }, 2, 1.44],
    [{ height: 1 }, 1, 0.9],
    [{ height: 'tall' }, 0.8, 0.9],
    [{ height: 12 }, 12, 4],
    [{ height: 2, frameHeight: 9 }, 2, 4],
    [{ height: 2, frameHeight: 0 }, 2, 0],
  ])('gives %j a frame height', (entry, height, frameHeight) => {
    const marking = readStoredMarking(entry, 1, false);
    expect(marking.height).toBe(height);
    expect(marking.frameHeight).toBeCloseTo(frameHeight, 10);
  });

  it('keeps valid stored fields and drops unknown ones', () => {
    const stored = {
      id: 'm1', type: 'logo', operation: 'raised', text: 'HI', logoMask: 'mask', vectorData: 'vd',
      logoName: 'logo.svg', font: 'technical', placement: 'band', size: 300, height: -1, bandIndex: 4,
      position: 12, latitude: -30, rotation: 181, framePadding: 0.5, frameHeight: 2, colour: 'red',
    };
    expect(readStoredMarking(stored, 1, true)).toStrictEqual({
      id: 'm1', type: 'logo', operation: 'raised', text: 'HI', logoMask: 'mask', vectorData: 'vd',
      logoName: 'logo.svg', font: 'technical', placement: 'band', size: 300, height: -1, bandIndex: 4,
      position: 12, latitude: -30, rotation: 180, framePadding: 1, frameHeight: 2,
    });
  });

  it.each([null, 7, 'marking', [1, 2], true])('reads the entry %j as a marking without fields', (entry) => {
    expect(readStoredMarking(entry, 4, false)).toStrictEqual({
      id: 'marking-4', type: 'text', ...markingDefaults,
    });
  });

  it('coerces every enumeration that is not exactly one of its words', () => {
    const marking = readStoredMarking({ type: 'none', operation: 'RAISED', font: 'serif', text: 5 }, 1, false);
    expect(marking).toMatchObject({ type: 'text', operation: 'engraved', font: 'modern', text: 'BRIVEL' });
  });

  it('reads inherited properties as absent', () => {
    const entry = Object.create({ id: 'inherited', size: 99 });
    expect(readStoredMarking(entry, 2, false)).toMatchObject({ id: 'marking-2', size: 28 });
  });
});

describe('reading stored lists', () => {
  it('keeps all ten stored markings', () => {
    const stored = Array.from({ length: 10 }, (_, i) => ({ id: `m${i}` }));
    expect(readStoredMarkings(stored, false).map((m) => m.id)).toEqual(stored.map((m) => m.id));
  });

  it('keeps the first eight of ten stored bands', () => {
    const stored = Array.from({ length: 10 }, (_, i) => ({ id: `b${i}`, rotation: i }));
    const bands = readStoredCustomBands(stored);
    expect(bands.map((b) => b.id)).toEqual(stored.slice(0, 8).map((b) => b.id));
  });

  it.each([null, 'bands', { 0: {} }, 3])('reads a band value %j that is not a list as none', (value) => {
    expect(readStoredCustomBands(value)).toEqual([]);
  });

  it.each([
    [{ curvature: 140 }, { curvature: 100 }],
    [{ tilt: -120 }, { tilt: -90 }],
    [{ rotation: 200, curveAngle: -200 }, { rotation: 180, curveAngle: -180 }],
    [{ rotation: '45', curvature: null }, { rotation: 0, curvature: 50 }],
  ])('clamps the stored band %j', (entry, expected) => {
    expect(readStoredCustomBands([entry])[0]).toMatchObject(expected);
  });

  it('names bands without an id by position and drops unknown fields', () => {
    expect(readStoredCustomBands([{ id: 'a' }, 'junk', { id: 5, extra: 1 }])).toStrictEqual([
      { id: 'a', rotation: 0, tilt: 0, curveAngle: 0, curvature: 50 },
      { id: 'custom-band-2', rotation: 0, tilt: 0, curveAngle: 0, curvature: 50 },
      { id: 'custom-band-3', rotation: 0, tilt: 0, curveAngle: 0, curvature: 50 },
    ]);
  });

  // null in the expected ids: a fresh id.
  const idCases = (generated: string) =>
    [
      ['a repeated id', [{ id: 'a' }, { id: 'a' }, { id: 'b' }, { id: 'a' }], ['a', null, 'b', null]],
      ['an empty id', [{ id: '' }, { id: 'b' }], [null, 'b']],
      ['a stored id equal to a positional one', [{}, { id: generated }], [generated, null]],
      ['distinct ids', [{ id: 'a' }, { id: 'b' }, { id: 'c' }], ['a', 'b', 'c']],
    ] as [string, object[], (string | null)[]][];

  const expectIds = (ids: string[], expected: (string | null)[]) => {
    expect(new Set(ids).size).toBe(ids.length);
    ids.forEach((id, i) => (expected[i] === null ? expect(id).toMatch(uuidForm) : expect(id).toBe(expected[i])));
  };

  it.each(idCases('marking-1'))('gives markings unique ids: %s', (_, stored, expected) => {
    expectIds(readStoredMarkings(stored, false).map((m) => m.id), expected);
  });

  it.each(idCases('custom-band-1'))('gives bands unique ids: %s', (_, stored, expected) => {
    expectIds(readStoredCustomBands(stored).map((b) => b.id), expected);
  });
});
