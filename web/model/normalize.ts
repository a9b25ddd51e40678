/**
 * Reading stored designs back: `normalizeParameters` turns whatever was
 * stored into a complete record, `upgradeStoredParameters` additionally moves
 * lattice designs of six sport templates, stored before those templates became
 * perforated, to their perforated form. The project store calls the latter.
 */
import { keychainOffsetMax, keychainRingWall, standSocketDepth } from './built-values';
import { defaultMarkingText, readStoredCustomBands, readStoredMarking, readStoredMarkings, type Marking } from './markings';
import {
  defaultParameters,
  maxStandTextLength,
  parameterKeys,
  type DesignParameters,
} from './parameters';
import {
  clampOr,
  hasOwn,
  hasSeams,
  isNumber,
  isRecord,
  isUnsafeKey,
  ownValue,
  roundHalfUp,
  type StoredRecord,
} from './stored-values';
import type { TemplateId } from './template-ids';
import { findTemplate } from './templates';

/**
 * Extra key that this version writes into every stored design. Its presence
 * tells that the record was stored after the perforated upgrade existed, so
 * the upgrade must leave it alone. Older versions carry it along unread.
 */
export const recordVersionKey = 'recordVersion';
export const currentRecordVersion = 2;

const knownKeys: ReadonlySet<string> = new Set(parameterKeys);

function missing(value: unknown): boolean {
  return value === undefined || value === null;
}

/** The single marking of the older record layout, as a stored marking entry. */
function legacyMarkingEntry(read: (key: string) => unknown, seamsSet: boolean): StoredRecord {
  const or = (key: string, fallback: unknown) => (missing(read(key)) ? fallback : read(key));
  const height = or('markingHeight', 0.8);
  return {
    id: 'legacy-marking',
    type: read('markingType'),
    operation: or('markingOperation', 'engraved'),
    text: or('markingText', defaultMarkingText),
    logoMask: or('markingLogoMask', ''),
    vectorData: '',
    logoName: or('markingLogoName', ''),
    font: 'modern',
    placement: seamsSet ? 'band' : 'surface',
    size: or('markingSize', 28),
    height,
    bandIndex: 0,
    position: seamsSet ? 50 : 62,
    latitude: seamsSet ? 0 : 20,
    rotation: 0,
    framePadding: 3,
    // No frame height: it is read back from the relief height, as for any stored marking without one.
  };
}

function storedMarkings(record: StoredRecord, seamsSet: boolean): Marking[] {
  const read = (key: string) => ownValue(record, key);
  const markings = read('markings');
  if (Array.isArray(markings)) return readStoredMarkings(markings, seamsSet);
  if (!hasOwn(record, 'markings')) {
    const markingType = read('markingType');
    if (!missing(markingType) && markingType !== 'none') {
      // The converted entry is read like any stored marking, so no unchecked
      // value reaches the editor or the worker.
      return [readStoredMarking(legacyMarkingEntry(read, seamsSet), 1, seamsSet)];
    }
  }
  return [];
}

/** `cellFrequency` for designs stored before the key existed. */
function derivedCellFrequency(merged: StoredRecord): number {
  const template = merged.template;
  if (template === 'football') return 2;
  if (template === 'basketball' || template === 'volleyball') return 8;
  const number = (value: unknown) => (typeof value === 'number' ? value : Number.NaN);
  const triangles = merged.pattern === 'triangles';
  const radius = number(merged.diameter) / 2;
  const overlap = triangles ? 1.11 : 1.28;
  const spacing = (triangles ? 1.75 : 1.15) * number(merged.featureWidth);
  const frequency = Math.min(8, Math.max(1, Math.ceil((radius * overlap) / Math.max(1, number(merged.cellSize) + spacing))));
  // Stored junk in the inputs must not turn into NaN (stored as null).
  return Number.isFinite(frequency) ? frequency : defaultParameters.cellFrequency;
}

/**
 * A complete design record from a stored one (a JSON object or array; any
 * other value reads as a record without fields). Never throws; the input is
 * not changed. The 54 keys come in record order, followed by the stored
 * record's extra keys in their stored order.
 */
export function normalizeParameters(stored: unknown): DesignParameters {
  const record: StoredRecord = isRecord(stored) ? stored : {};
  const read = (key: string) => ownValue(record, key);
  const seamsSet = hasSeams(read('seamPattern'));

  const merged: StoredRecord = {};
  for (const key of parameterKeys) {
    merged[key] = hasOwn(record, key) ? record[key] : defaultParameters[key];
  }

  const text = (value: unknown) => (typeof value === 'string' ? value : undefined);
  const storedTemplate = read('template');
  const stitchDensity = read('baseballStitchDensity');
  const standBaseShape = read('standBaseShape');
  const standTextFont = read('standTextFont');

  merged.designKind = read('designKind') === 'stand' || storedTemplate === 'stand' ? 'stand' : 'ball';
  merged.colorMode = read('colorMode') === 'single' ? 'single' : 'multi';
  merged.baseballStitchDensity = isNumber(stitchDensity)
    ? Math.min(96, Math.max(18, roundHalfUp(stitchDensity)))
    : 54;
  merged.baseballStitchThickness = clampOr(read('baseballStitchThickness'), 0.3, 2, 0.9);
  merged.shape = read('shape') === 'rugby' || storedTemplate === 'rugby' ? 'rugby' : 'sphere';
  merged.rugbyAspectRatio = clampOr(read('rugbyAspectRatio'), 1.2, 1.8, 1.52);
  merged.standBaseShape = standBaseShape === 'square' || standBaseShape === 'octagon' ? standBaseShape : 'circle';
  merged.standClearance = clampOr(read('standClearance'), 0, 3, 0.6);
  merged.standText = text(read('standText'))?.slice(0, maxStandTextLength) ?? defaultMarkingText;
  merged.standTextVectorData = text(read('standTextVectorData')) ?? '';
  merged.standTextFont = standTextFont === 'rounded' || standTextFont === 'technical' ? standTextFont : 'modern';
  merged.standTextOperation = read('standTextOperation') === 'raised' ? 'raised' : 'engraved';
  merged.standTextSize = clampOr(read('standTextSize'), 6, 100, 30);
  merged.standTextDepth = clampOr(read('standTextDepth'), 0.2, 4, 0.8);
  merged.keychainRoundness = clampOr(read('keychainRoundness'), 0, 100, 85);
  merged.keychainRotation = clampOr(read('keychainRotation'), -180, 180, 0);
  merged.keychainEnabled = read('keychainEnabled') === true;
  merged.customBands = readStoredCustomBands(read('customBands'));
  merged.markings = storedMarkings(record, seamsSet);

  // Keychain and socket keys are bounded again by the keys they depend on, in this order.
  const outer = clampOr(read('keychainOuterDiameter'), 6, 24, 10);
  const hole = Math.min(clampOr(read('keychainHoleDiameter'), 2.5, 18, 5), outer - 2 * keychainRingWall);
  merged.keychainOuterDiameter = outer;
  merged.keychainHoleDiameter = hole;
  merged.keychainSurfaceOffset = Math.min(clampOr(read('keychainSurfaceOffset'), -8, 4, 0), keychainOffsetMax(outer, hole));
  const standHeight = clampOr(read('standHeight'), 6, 100, 22);
  const standBallDiameter = clampOr(read('standBallDiameter'), 20, 300, 72);
  merged.standBallDiameter = standBallDiameter;
  merged.standBaseSize = clampOr(read('standBaseSize'), 30, 320, 86);
  merged.standHeight = standHeight;
  merged.standSocketDepth = standSocketDepth({
    standSocketDepth: clampOr(read('standSocketDepth'), 1, 60, 8),
    standHeight,
    standBallDiameter,
  });

  if (!hasOwn(record, 'cellFrequency')) merged.cellFrequency = derivedCellFrequency(merged);

  // Extra keys ride along; names that could reach a prototype are dropped.
  for (const key of Object.keys(record)) {
    if (!knownKeys.has(key) && !isUnsafeKey(key)) merged[key] = record[key];
  }
  return merged as unknown as DesignParameters;
}

/** Whether a stored record was written by a version that already had the perforated upgrade. */
export function isCurrentRecord(stored: unknown): boolean {
  const version = ownValue(stored, recordVersionKey);
  return isNumber(version) && version >= currentRecordVersion;
}

const upgradedTemplates: readonly TemplateId[] = ['ping-pong', 'tennis', 'football', 'basketball', 'volleyball', 'golf'];

const presetKeys = [
  'pattern',
  'wallThickness',
  'featureWidth',
  'cellSize',
  'cellFrequency',
  'seamWidth',
  'seamDepth',
  'density',
] as const satisfies readonly (keyof DesignParameters)[];

/** The perforated values of a template for the keys the upgrade sets (keys it leaves at default are not set). */
export function perforatedPreset(id: TemplateId): Partial<DesignParameters> {
  const overrides = findTemplate(id).parameters;
  const preset: Partial<Record<(typeof presetKeys)[number], unknown>> = {};
  for (const key of presetKeys) {
    if (overrides[key] !== undefined) preset[key] = overrides[key];
  }
  return preset as Partial<DesignParameters>;
}

/**
 * The project store's one entry point: `normalizeParameters` of the stored
 * record, with lattice designs of the six upgraded sport templates moved to
 * their perforated form, unless the record carries the current version
 * marker (then a lattice design is the user's own choice and stays).
 */
export function upgradeStoredParameters(stored: unknown): DesignParameters {
  const parameters = normalizeParameters(stored);
  if (isCurrentRecord(stored)) return parameters;
  const template = upgradedTemplates.find((id) => id === parameters.template);
  if (template === undefined || parameters.mode !== 'lattice') return parameters;
  return {
    ...parameters,
    ...perforatedPreset(template),
    mode: 'perforated',
    seamOperation: 'raised',
  };
}

/**
 * The form in which a design is written to storage: a shallow copy with the
 * version marker as its last key (kept where already present). Apply it when
 * serialising, not to the record held in memory, so that the record and its
 * saved snapshot stay comparable.
 */
export function toStoredParameters(parameters: Readonly<DesignParameters>): DesignParameters {
  const stored: StoredRecord = { ...parameters };
  if (!isCurrentRecord(stored)) stored[recordVersionKey] = currentRecordVersion;
  return stored as unknown as DesignParameters;
}
