/**
 * The design record: one flat record of 54 keys that describes a ball or a
 * display stand. It is the editor's state, the content of a saved project and
 * the payload of every generation request.
 *
 * Lengths are millimetres, angles degrees, shape controls percent (0 to 100).
 * The record never rounds or clamps; records are values: every edit makes a new
 * record, copies are shallow and the two lists are replaced as wholes.
 */
import { defaultMarkingText, type CustomBand, type Marking, type MarkingOperation, type MarkingType, type OutlineFont } from './markings';
import type { TemplateId } from './template-ids';

// The marking vocabulary the record's legacy marking and stand label keys use, read by many through the record.

export const designKinds = ['ball', 'stand'] as const;
export type DesignKind = (typeof designKinds)[number];

export const ballShapes = ['sphere', 'rugby'] as const;
export type BallShape = (typeof ballShapes)[number];

export const bodyModes = ['solid', 'shell', 'perforated', 'lattice'] as const;
export type BodyMode = (typeof bodyModes)[number];

export const surfacePatterns = ['none', 'triangles', 'hexagons', 'dots', 'spikes'] as const;
export type SurfacePattern = (typeof surfacePatterns)[number];

export const patternEffects = ['raised', 'grooved'] as const;
export type PatternEffect = (typeof patternEffects)[number];

export const seamPatterns = [
  'none',
  'custom',
  'tennis',
  'football',
  'basketball',
  'volleyball',
  'baseball',
  'rugby',
] as const;
export type SeamPattern = (typeof seamPatterns)[number];

export const seamOperations = ['grooved', 'raised'] as const;
export type SeamOperation = (typeof seamOperations)[number];

export const seamProfiles = ['flat', 'rounded'] as const;
export type SeamProfile = (typeof seamProfiles)[number];

export const colorModes = ['single', 'multi'] as const;
export type ColorMode = (typeof colorModes)[number];

export const standBaseShapes = ['circle', 'square', 'octagon'] as const;
export type StandBaseShape = (typeof standBaseShapes)[number];

export const meshQualities = ['draft', 'standard', 'fine'] as const;
export type MeshQuality = (typeof meshQualities)[number];

export interface DesignParameters {
  designKind: DesignKind;
  /** Catalogue id the design was opened from; stored records may hold any text. */
  template: TemplateId | (string & {});
  shape: BallShape;
  rugbyAspectRatio: number;
  mode: BodyMode;
  pattern: SurfacePattern;
  effect: PatternEffect;
  seamPattern: SeamPattern;
  seamOperation: SeamOperation;
  seamProfile: SeamProfile;
  seamWidth: number;
  seamDepth: number;
  seamCurvature: number;
  baseballStitchDensity: number;
  baseballStitchThickness: number;
  customBands: CustomBand[];
  /** Legacy single marking (keys markingType to markingHeight); no control edits them. */
  markingType: MarkingType;
  markingOperation: MarkingOperation;
  markingText: string;
  markingLogoMask: string;
  markingLogoName: string;
  markingSize: number;
  markingHeight: number;
  markings: Marking[];
  colorMode: ColorMode;
  ballColor: string;
  detailColor: string;
  markingColor: string;
  keychainEnabled: boolean;
  keychainOuterDiameter: number;
  keychainHoleDiameter: number;
  keychainSurfaceOffset: number;
  keychainRoundness: number;
  keychainRotation: number;
  diameter: number;
  wallThickness: number;
  featureWidth: number;
  featureHeight: number;
  /** Legacy target cell size; read only to derive a missing `cellFrequency`. */
  cellSize: number;
  cellFrequency: number;
  density: number;
  standBaseShape: StandBaseShape;
  standBallDiameter: number;
  standBaseSize: number;
  standHeight: number;
  standSocketDepth: number;
  standClearance: number;
  standText: string;
  standTextVectorData: string;
  standTextFont: OutlineFont;
  standTextOperation: MarkingOperation;
  standTextSize: number;
  standTextDepth: number;
  quality: MeshQuality;
}

export type ParameterKey = keyof DesignParameters;


/** Longest stand label text, in UTF-16 code units: what the stand's text field takes and a stored record keeps. */
export const maxStandTextLength = 24;

/** The default record. It is frozen: copy it, never change it. */
export const defaultParameters: Readonly<DesignParameters> = Object.freeze({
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
  customBands: Object.freeze([]) as unknown as CustomBand[],
  markingType: 'none',
  markingOperation: 'engraved',
  markingText: defaultMarkingText,
  markingLogoMask: '',
  markingLogoName: '',
  markingSize: 28,
  markingHeight: 0.8,
  markings: Object.freeze([]) as unknown as Marking[],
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
  standText: defaultMarkingText,
  standTextVectorData: '',
  standTextFont: 'modern',
  standTextOperation: 'engraved',
  standTextSize: 30,
  standTextDepth: 0.8,
  quality: 'standard',
} satisfies DesignParameters);

/** The 54 keys in record order. */
export const parameterKeys: readonly ParameterKey[] = Object.freeze(
  Object.keys(defaultParameters) as ParameterKey[],
);

/** A new record equal to `parameters` (shallow: the lists are shared, never edited in place). */
export function copyParameters(parameters: Readonly<DesignParameters>): DesignParameters {
  return { ...parameters };
}

/**
 * The JSON text of a record with its keys in the record's own order: how
 * records are stored and how two records are compared.
 */
export function parametersToJson(parameters: Readonly<DesignParameters>): string {
  return JSON.stringify(parameters);
}
