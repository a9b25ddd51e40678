import { describe, expect, it } from 'vitest';
import { copyParameters, defaultParameters, parameterKeys, parametersToJson } from './parameters';

// Record order as stored in projects and sent to the worker.
const recordOrder = [
  'designKind', 'template', 'shape', 'rugbyAspectRatio', 'mode', 'pattern', 'effect', 'seamPattern',
  'seamOperation', 'seamProfile', 'seamWidth', 'seamDepth', 'seamCurvature', 'baseballStitchDensity',
  'baseballStitchThickness', 'customBands', 'markingType', 'markingOperation', 'markingText',
  'markingLogoMask', 'markingLogoName', 'markingSize', 'markingHeight', 'markings', 'colorMode',
  'ballColor', 'detailColor', 'markingColor', 'keychainEnabled', 'keychainOuterDiameter',
  'keychainHoleDiameter', 'keychainSurfaceOffset', 'keychainRoundness', 'keychainRotation', 'diameter',
  'wallThickness', 'featureWidth', 'featureHeight', 'cellSize', 'cellFrequency', 'density',
  'standBaseShape', 'standBallDiameter', 'standBaseSize', 'standHeight', 'standSocketDepth',
  'standClearance', 'standText', 'standTextVectorData', 'standTextFont', 'standTextOperation',
  'standTextSize', 'standTextDepth', 'quality',
];

describe('defaultParameters', () => {
  it('serialises to exactly the 54 keys in record order', () => {
    const parsed = JSON.parse(JSON.stringify(copyParameters(defaultParameters)));
    expect(recordOrder).toHaveLength(54);
    expect(Object.keys(parsed)).toEqual(recordOrder);
    expect(parameterKeys).toEqual(recordOrder);
  });

  it('holds the documented default of every key', () => {
    expect({ ...defaultParameters }).toStrictEqual({
      designKind: 'ball',
      template: 'creative',
      shape: 'sphere',
      rugbyAspectRatio: 1.52,
      mode: 'lattice',
      pattern: 'hexagons',
      effect: 'raised',
      seamPattern: 'none',
      seamOperation: 'grooved',
      seamProfile: 'flat',
      seamWidth: 1.8,
      seamDepth: 0.9,
      seamCurvature: 50,
      baseballStitchDensity: 54,
      baseballStitchThickness: 0.9,
      customBands: [],
      markingType: 'none',
      markingOperation: 'engraved',
      markingText: 'BRIVEL',
      markingLogoMask: '',
      markingLogoName: '',
      markingSize: 28,
      markingHeight: 0.8,
      markings: [],
      colorMode: 'multi',
      ballColor: '#7fa84f',
      detailColor: '#f2f1ea',
      markingColor: '#20231f',
      keychainEnabled: false,
      keychainOuterDiameter: 10,
      keychainHoleDiameter: 5,
      keychainSurfaceOffset: 0,
      keychainRoundness: 85,
      keychainRotation: 0,
      diameter: 72,
      wallThickness: 1.8,
      featureWidth: 2.4,
      featureHeight: 1.4,
      cellSize: 16,
      cellFrequency: 3,
      density: 1,
      standBaseShape: 'circle',
      standBallDiameter: 72,
      standBaseSize: 86,
      standHeight: 22,
      standSocketDepth: 8,
      standClearance: 0.6,
      standText: 'BRIVEL',
      standTextVectorData: '',
      standTextFont: 'modern',
      standTextOperation: 'engraved',
      standTextSize: 30,
      standTextDepth: 0.8,
      quality: 'standard',
    });
  });

  it('cannot be changed, nor can its lists', () => {
    expect(Object.isFrozen(defaultParameters)).toBe(true);
    expect(() => defaultParameters.markings.push({} as never)).toThrow(TypeError);
    expect(() => defaultParameters.customBands.push({} as never)).toThrow(TypeError);
  });
});

describe('copies and JSON text', () => {
  it('copies as a value: editing the copy leaves the original alone', () => {
    const copy = copyParameters(defaultParameters);
    copy.diameter = 100;
    expect(copy).not.toBe(defaultParameters);
    expect(defaultParameters.diameter).toBe(72);
  });

  it('round-trips through JSON text with its keys in order', () => {
    const record = {
      ...copyParameters(defaultParameters),
      designKind: 'stand' as const,
      diameter: 123.45,
      markings: [],
    };
    const text = parametersToJson(record);
    expect(JSON.parse(text)).toEqual(record);
    expect(parametersToJson(JSON.parse(text))).toBe(text);
  });

  it('tells records apart whose values match but whose key order differs', () => {
    const { designKind, ...rest } = copyParameters(defaultParameters);
    const reordered = { ...rest, designKind };
    expect(parametersToJson(reordered)).not.toBe(parametersToJson(defaultParameters));
  });
});
