/**
 * The two list records of a design: text and logo markings, and the bands of
 * the custom seam pattern. New entries, the band labels a marking can follow,
 * and the rules by which stored entries are read back.
 */
import { createId } from './ids';
import { clampOr, hasSeams, isNumber, ownValue, roundHalfUp, textOr } from './stored-values';

/** `none` only ever appears in the design record's legacy `markingType` key. */
export const markingTypes = ['none', 'text', 'logo'] as const;
export type MarkingType = (typeof markingTypes)[number];

/** How a marking, and the stand's label, meets the surface. */
export const markingOperations = ['raised', 'engraved'] as const;
export type MarkingOperation = (typeof markingOperations)[number];

/** The outline fonts of text markings and of the stand's label. */
export const outlineFonts = ['modern', 'rounded', 'technical'] as const;
export type OutlineFont = (typeof outlineFonts)[number];

/** Default text of every new marking, and of the record's stand label and legacy marking. */
export const defaultMarkingText = 'BRIVEL';

export const maxMarkings = 8;
export const maxCustomBands = 8;

/** The type of an actual marking: never `none`. */
export type MarkingKind = Exclude<MarkingType, 'none'>;

export const markingPlacements = ['band', 'surface'] as const;
export type MarkingPlacement = (typeof markingPlacements)[number];

export interface Marking {
  id: string;
  type: MarkingKind;
  operation: MarkingOperation;
  text: string;
  /** Mask of a raster logo; empty otherwise. */
  logoMask: string;
  /** Outlines of the text or of an SVG logo; empty until built. */
  vectorData: string;
  logoName: string;
  font: OutlineFont;
  placement: MarkingPlacement;
  /** mm */
  size: number;
  /** Relief height or engraving depth, mm. */
  height: number;
  /** Index into the band labels of the design. */
  bandIndex: number;
  /** 0 to 100 %: around the ball (50 faces the front) or along the chosen band. */
  position: number;
  /** −75 to 75°. */
  latitude: number;
  /** −180 to 180°. */
  rotation: number;
  /** 1 to 20 mm. */
  framePadding: number;
  /** 0 to 4 mm. */
  frameHeight: number;
}

export interface CustomBand {
  id: string;
  /** −180 to 180°: turn about the ball's vertical axis. */
  rotation: number;
  /** −90 to 90°: tilt out of the horizontal. */
  tilt: number;
  /** −180 to 180°. */
  curveAngle: number;
  /** 0 to 100 %: 0 is a straight great circle. */
  curvature: number;
}

/** Every field of a new marking except its id and type. */
export const markingDefaults: Readonly<Omit<Marking, 'id' | 'type'>> = Object.freeze({
  operation: 'engraved',
  text: defaultMarkingText,
  logoMask: '',
  vectorData: '',
  logoName: '',
  font: 'modern',
  placement: 'surface',
  size: 28,
  height: 0.8,
  bandIndex: 0,
  position: 62,
  latitude: 20,
  rotation: 0,
  framePadding: 3,
  frameHeight: 0.9,
});

export function createMarking(type: MarkingKind): Marking {
  return { id: createId('marking'), type, ...markingDefaults };
}

/**
 * A new marking as the markings editor adds it: placed on a band, at the
 * front, when the design has seams, otherwise on the surface.
 */
export function createMarkingForDesign(
  type: MarkingKind,
  parameters: { readonly seamPattern: string },
): Marking {
  const marking = createMarking(type);
  return hasSeams(parameters.seamPattern)
    ? { ...marking, placement: 'band', position: 50, latitude: 0 }
    : { ...marking, placement: 'surface', position: 62, latitude: 20 };
}

/** A new band, staggered by the number of bands the design already has. */
export function createCustomBand(index = 0): CustomBand {
  const step = Number.isFinite(index) ? Math.trunc(index) : 0;
  const rotation = (((45 * step + 180) % 360) + 360) % 360 - 180;
  return {
    id: createId('custom-band'),
    rotation,
    tilt: Math.abs(step % 2) === 1 ? 35 : 0,
    curveAngle: step % 3 === 0 ? 0 : 45,
    curvature: 50,
  };
}

const volleyballLabels = ['1', '2', '3', '4', '5', '6'];

/** Labels of the bands a band marking can follow, in band-index order. */
export function bandLabels(parameters: { readonly seamPattern: string; readonly customBands: readonly CustomBand[] }): string[] {
  switch (parameters.seamPattern) {
    case 'custom': {
      const bands: unknown = parameters.customBands;
      return Array.isArray(bands) ? bands.map((_, index) => `Band ${index + 1}`) : [];
    }
    case 'basketball':
      return ['Horizontal', 'Vertical', 'Curved'];
    case 'volleyball':
    case 'football':
      return [...volleyballLabels];
    default:
      return ['1'];
  }
}

/**
 * One stored marking entry read back. `position` counts from 1 and names
 * entries without an id; `seamsSet` tells whether the design has seams.
 */
export function readStoredMarking(entry: unknown, position: number, seamsSet: boolean): Marking {
  const field = (key: string) => ownValue(entry, key);
  const storedPlacement = field('placement');
  const placement: MarkingPlacement =
    storedPlacement === 'surface' || storedPlacement === 'band'
      ? storedPlacement
      : seamsSet
        ? 'band'
        : 'surface';
  const onSurface =
    storedPlacement === 'surface' ||
    ((storedPlacement === undefined || storedPlacement === null || storedPlacement === '') && !seamsSet);
  const storedHeight = field('height');
  const height = isNumber(storedHeight) ? storedHeight : 0.8;
  const storedBandIndex = field('bandIndex');
  const storedFont = field('font');
  const id = field('id');

  return {
    id: typeof id === 'string' ? id : `marking-${position}`,
    type: field('type') === 'logo' ? 'logo' : 'text',
    operation: field('operation') === 'raised' ? 'raised' : 'engraved',
    text: textOr(field('text'), defaultMarkingText),
    logoMask: textOr(field('logoMask'), ''),
    vectorData: textOr(field('vectorData'), ''),
    logoName: textOr(field('logoName'), ''),
    font: storedFont === 'rounded' || storedFont === 'technical' ? storedFont : 'modern',
    placement,
    size: isNumber(field('size')) ? (field('size') as number) : 28,
    height,
    bandIndex: isNumber(storedBandIndex) ? Math.max(0, roundHalfUp(storedBandIndex)) : 0,
    position: clampOr(field('position'), 0, 100, onSurface ? 62 : 50),
    latitude: clampOr(field('latitude'), -75, 75, onSurface ? 20 : 0),
    rotation: clampOr(field('rotation'), -180, 180, 0),
    framePadding: clampOr(field('framePadding'), 1, 20, 3),
    // The fallback follows the relief height but stays within the plate's range
    // too, so that a record reads back the same after every save.
    frameHeight: clampOr(field('frameHeight'), 0, 4, Math.min(4, Math.max(0.9, 0.72 * height))),
  };
}

/**
 * Gives every entry an id unique in its list: an entry whose id is empty or
 * already taken by an earlier entry gets a fresh one. Editors change entries
 * by id, so two entries must never share one.
 */
function withUniqueIds<T extends { id: string }>(entries: T[], kind: string): T[] {
  const taken = new Set<string>();
  return entries.map((entry) => {
    let { id } = entry;
    if (id === '' || taken.has(id)) {
      do id = createId(kind);
      while (taken.has(id));
    }
    taken.add(id);
    return id === entry.id ? entry : { ...entry, id };
  });
}

/** A stored markings list read back: every entry, in order, none dropped. */
export function readStoredMarkings(entries: readonly unknown[], seamsSet: boolean): Marking[] {
  return withUniqueIds(
    entries.map((entry, index) => readStoredMarking(entry, index + 1, seamsSet)),
    'marking',
  );
}

/** One stored band entry read back; `position` counts from 1. */
export function readStoredCustomBand(entry: unknown, position: number): CustomBand {
  const id = ownValue(entry, 'id');
  return {
    id: typeof id === 'string' ? id : `custom-band-${position}`,
    rotation: clampOr(ownValue(entry, 'rotation'), -180, 180, 0),
    tilt: clampOr(ownValue(entry, 'tilt'), -90, 90, 0),
    curveAngle: clampOr(ownValue(entry, 'curveAngle'), -180, 180, 0),
    curvature: clampOr(ownValue(entry, 'curvature'), 0, 100, 50),
  };
}

/** A stored band list read back: the first eight entries; anything but a list gives none. */
export function readStoredCustomBands(value: unknown): CustomBand[] {
  if (!Array.isArray(value)) return [];
  return withUniqueIds(
    value.slice(0, maxCustomBands).map((entry, index) => readStoredCustomBand(entry, index + 1)),
    'custom-band',
  );
}
