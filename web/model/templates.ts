/**
 * The catalogue of twelve templates that seed new designs. A template is a
 * small set of overrides on the default record plus the texts and colour the
 * template picker shows.
 */
import { defaultParameters, type DesignParameters } from './parameters';
import type { TemplateId } from './template-ids';

// The ids live below the design record, whose `template` key they type; the catalogue names them here too.

/** The keys a template may change: never `template` or `ballColor`. */
export type TemplateOverrides = Readonly<Partial<Omit<DesignParameters, 'template' | 'ballColor'>>>;

export interface DesignTemplate {
  readonly id: TemplateId;
  readonly name: string;
  readonly description: string;
  readonly category: string;
  /** Accent of the picker card and the ball colour of designs opened from it (except creative). */
  readonly color: string;
  readonly parameters: TemplateOverrides;
}

function entry(template: DesignTemplate): DesignTemplate {
  return Object.freeze({ ...template, parameters: Object.freeze({ ...template.parameters }) });
}

/** The catalogue in picker order; the first entry is the fallback of every lookup. */
export const templateCatalog: readonly DesignTemplate[] = Object.freeze([
  entry({
    id: 'creative',
    name: 'Full creativity',
    category: 'Blank canvas',
    color: '#7fa84f',
    description: 'Start from the complete airless ball editor.',
    parameters: {},
  }),
  entry({
    id: 'ping-pong',
    name: 'Ping-pong',
    category: 'Racket sport',
    color: '#f2c900',
    description: 'A light shell with dense circular perforations.',
    parameters: {
      mode: 'perforated',
      pattern: 'dots',
      seamPattern: 'none',
      diameter: 40,
      wallThickness: 1.25,
      featureWidth: 2.8,
      density: 2,
      quality: 'standard',
    },
  }),
  entry({
    id: 'tennis',
    name: 'Tennis',
    category: 'Racket sport',
    color: '#c8ed45',
    description: 'Circular perforations with a continuous tennis band.',
    parameters: {
      mode: 'perforated',
      pattern: 'dots',
      seamPattern: 'tennis',
      seamOperation: 'raised',
      seamWidth: 5.2,
      seamDepth: 0.3,
      seamCurvature: 50,
      diameter: 67,
      wallThickness: 1.6,
      featureWidth: 4.6,
      density: 2,
      quality: 'standard',
    },
  }),
  entry({
    id: 'football',
    name: 'Football',
    category: 'Field sport',
    color: '#d9dbd6',
    description: 'Classic 32-panel airless football construction.',
    parameters: {
      mode: 'perforated',
      pattern: 'hexagons',
      seamPattern: 'football',
      seamOperation: 'raised',
      seamWidth: 3.4,
      seamDepth: 0.3,
      diameter: 100,
      wallThickness: 1.8,
      featureWidth: 1.35,
      cellSize: 6.5,
      cellFrequency: 2,
      density: 3,
      quality: 'standard',
    },
  }),
  entry({
    id: 'basketball',
    name: 'Basketball',
    category: 'Court sport',
    color: '#d87532',
    description: 'Honeycomb shell with a traditional eight-panel layout.',
    parameters: {
      mode: 'perforated',
      pattern: 'hexagons',
      seamPattern: 'basketball',
      seamOperation: 'raised',
      seamWidth: 3,
      seamDepth: 0.3,
      seamCurvature: 50,
      diameter: 100,
      wallThickness: 1.8,
      featureWidth: 1.3,
      cellSize: 6.5,
      cellFrequency: 8,
      density: 3,
      quality: 'standard',
    },
  }),
  entry({
    id: 'volleyball',
    name: 'Volleyball',
    category: 'Court sport',
    color: '#deddd7',
    description: 'Honeycomb shell divided into eighteen curved panels.',
    parameters: {
      mode: 'perforated',
      pattern: 'hexagons',
      seamPattern: 'volleyball',
      seamOperation: 'raised',
      seamWidth: 4.2,
      seamDepth: 0.3,
      diameter: 100,
      wallThickness: 1.8,
      featureWidth: 1.35,
      cellSize: 6.5,
      cellFrequency: 8,
      density: 3,
      quality: 'standard',
    },
  }),
  entry({
    id: 'baseball',
    name: 'Baseball',
    category: 'Field sport',
    color: '#d8dad6',
    description: 'Round perforations with a reinforced stitched seam.',
    parameters: {
      mode: 'perforated',
      pattern: 'dots',
      seamPattern: 'baseball',
      seamOperation: 'raised',
      seamWidth: 5,
      seamDepth: 0.3,
      baseballStitchDensity: 54,
      baseballStitchThickness: 0.9,
      diameter: 73,
      wallThickness: 1.7,
      featureWidth: 4.4,
      density: 2,
      quality: 'standard',
    },
  }),
  entry({
    id: 'rugby',
    name: 'Rugby',
    category: 'Field sport',
    color: '#b85b35',
    description: 'A prolate airless ball with panel bands and printable laces.',
    parameters: {
      shape: 'rugby',
      rugbyAspectRatio: 1.52,
      mode: 'perforated',
      pattern: 'hexagons',
      seamPattern: 'rugby',
      seamOperation: 'raised',
      seamProfile: 'rounded',
      seamWidth: 4.2,
      seamDepth: 0.8,
      diameter: 180,
      wallThickness: 1.8,
      featureWidth: 1.4,
      cellSize: 8,
      cellFrequency: 4,
      density: 3,
      quality: 'standard',
    },
  }),
  entry({
    id: 'golf',
    name: 'Golf',
    category: 'Precision sport',
    color: '#dedfdb',
    description: 'A compact airless shell with golf-like round dimples.',
    parameters: {
      mode: 'perforated',
      pattern: 'dots',
      seamPattern: 'none',
      diameter: 43,
      wallThickness: 1.4,
      featureWidth: 2.1,
      density: 3,
      quality: 'standard',
    },
  }),
  entry({
    id: 'massage',
    name: 'Massage ball',
    category: 'Body care',
    color: '#6698bd',
    description: 'A solid ball with broad pressure-point bumps.',
    parameters: {
      mode: 'solid',
      pattern: 'dots',
      effect: 'raised',
      seamPattern: 'none',
      diameter: 68,
      featureWidth: 6,
      featureHeight: 3,
      density: 2,
      quality: 'standard',
    },
  }),
  entry({
    id: 'pet-toy',
    name: 'Pet toy',
    category: 'Toy',
    color: '#e5a641',
    description: 'A solid toy concept with large rounded nubs.',
    parameters: {
      mode: 'solid',
      pattern: 'dots',
      effect: 'raised',
      seamPattern: 'none',
      diameter: 72,
      featureWidth: 7,
      featureHeight: 2.8,
      density: 2,
      quality: 'standard',
    },
  }),
  entry({
    id: 'stand',
    name: 'Ball stand',
    category: 'Display accessory',
    color: '#7d8d72',
    description: 'Create a fitted display stand with an editable front label.',
    parameters: {
      designKind: 'stand',
      standBaseShape: 'circle',
      standBallDiameter: 72,
      standBaseSize: 86,
      standHeight: 22,
      standSocketDepth: 8,
      standClearance: 0.6,
      standText: 'BRIVEL',
      standTextFont: 'modern',
      standTextOperation: 'engraved',
      standTextSize: 30,
      standTextDepth: 0.8,
      quality: 'standard',
    },
  }),
]);

/** The first catalogue entry whose id equals `id` exactly; `creative` when none does. */
export function findTemplate(id: unknown): DesignTemplate {
  return templateCatalog.find((template) => template.id === id) ?? templateCatalog[0];
}

/**
 * A new design opened from `template`. `defaultBallColor` (the appearance's
 * default) colours the blank canvas; every other template brings its own colour.
 */
export function applyTemplate(template: DesignTemplate, defaultBallColor: string): DesignParameters {
  return {
    ...defaultParameters,
    ...template.parameters,
    template: template.id,
    ballColor: template.id === 'creative' ? defaultBallColor : template.color,
    customBands: [],
    markings: [],
  };
}
