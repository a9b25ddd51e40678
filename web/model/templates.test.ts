import { describe, expect, it } from 'vitest';
import { defaultParameters } from './parameters';
import type { TemplateId } from './template-ids';
import { applyTemplate, findTemplate, templateCatalog } from './templates';

describe('templateCatalog', () => {
  it.each([
    ['creative', 'Full creativity', 'Blank canvas', '#7fa84f', 'Start from the complete airless ball editor.'],
    ['ping-pong', 'Ping-pong', 'Racket sport', '#f2c900', 'A light shell with dense circular perforations.'],
    ['tennis', 'Tennis', 'Racket sport', '#c8ed45', 'Circular perforations with a continuous tennis band.'],
    ['football', 'Football', 'Field sport', '#d9dbd6', 'Classic 32-panel airless football construction.'],
    ['basketball', 'Basketball', 'Court sport', '#d87532', 'Honeycomb shell with a traditional eight-panel layout.'],
    ['volleyball', 'Volleyball', 'Court sport', '#deddd7', 'Honeycomb shell divided into eighteen curved panels.'],
    ['baseball', 'Baseball', 'Field sport', '#d8dad6', 'Round perforations with a reinforced stitched seam.'],
    ['rugby', 'Rugby', 'Field sport', '#b85b35', 'A prolate airless ball with panel bands and printable laces.'],
    ['golf', 'Golf', 'Precision sport', '#dedfdb', 'A compact airless shell with golf-like round dimples.'],
    ['massage', 'Massage ball', 'Body care', '#6698bd', 'A solid ball with broad pressure-point bumps.'],
    ['pet-toy', 'Pet toy', 'Toy', '#e5a641', 'A solid toy concept with large rounded nubs.'],
    ['stand', 'Ball stand', 'Display accessory', '#7d8d72', 'Create a fitted display stand with an editable front label.'],
  ])('%s is %s', (id, name, category, color, description) => {
    expect(templateCatalog.find((template) => template.id === id)).toMatchObject({
      id, name, category, color, description,
    });
  });

  it('holds the twelve entries in picker order with unique ids', () => {
    expect(templateCatalog.map((template) => template.id)).toEqual([
      'creative', 'ping-pong', 'tennis', 'football', 'basketball', 'volleyball', 'baseball', 'rugby', 'golf',
      'massage', 'pet-toy', 'stand',
    ]);
  });

  it('never sets template or ballColor', () => {
    for (const template of templateCatalog) {
      expect(Object.keys(template.parameters)).not.toContain('template');
      expect(Object.keys(template.parameters)).not.toContain('ballColor');
    }
  });
});

describe('applyTemplate', () => {
  // Changed keys of each ball template against the default record.
  const ballOverrides: Record<string, Record<string, unknown>> = {
    'ping-pong': { mode: 'perforated', pattern: 'dots', diameter: 40, wallThickness: 1.25, featureWidth: 2.8, density: 2 },
    tennis: {
      mode: 'perforated', pattern: 'dots', seamPattern: 'tennis', seamOperation: 'raised', seamWidth: 5.2,
      seamDepth: 0.3, diameter: 67, wallThickness: 1.6, featureWidth: 4.6, density: 2,
    },
    football: {
      mode: 'perforated', seamPattern: 'football', seamOperation: 'raised', seamWidth: 3.4, seamDepth: 0.3,
      diameter: 100, featureWidth: 1.35, cellSize: 6.5, cellFrequency: 2, density: 3,
    },
    basketball: {
      mode: 'perforated', seamPattern: 'basketball', seamOperation: 'raised', seamWidth: 3, seamDepth: 0.3,
      diameter: 100, featureWidth: 1.3, cellSize: 6.5, cellFrequency: 8, density: 3,
    },
    volleyball: {
      mode: 'perforated', seamPattern: 'volleyball', seamOperation: 'raised', seamWidth: 4.2, seamDepth: 0.3,
      diameter: 100, featureWidth: 1.35, cellSize: 6.5, cellFrequency: 8, density: 3,
    },
    baseball: {
      mode: 'perforated', pattern: 'dots', seamPattern: 'baseball', seamOperation: 'raised', seamWidth: 5,
      seamDepth: 0.3, diameter: 73, wallThickness: 1.7, featureWidth: 4.4, density: 2,
    },
    rugby: {
      shape: 'rugby', mode: 'perforated', seamPattern: 'rugby', seamOperation: 'raised', seamProfile: 'rounded',
      seamWidth: 4.2, seamDepth: 0.8, diameter: 180, featureWidth: 1.4, cellSize: 8, cellFrequency: 4, density: 3,
    },
    golf: { mode: 'perforated', pattern: 'dots', diameter: 43, wallThickness: 1.4, featureWidth: 2.1, density: 3 },
    massage: { mode: 'solid', pattern: 'dots', diameter: 68, featureWidth: 6, featureHeight: 3, density: 2 },
    'pet-toy': { mode: 'solid', pattern: 'dots', featureWidth: 7, featureHeight: 2.8, density: 2 },
    stand: { designKind: 'stand' },
  };

  it.each(Object.entries(ballOverrides))('opens %s with its own values and colour', (id, changed) => {
    const template = findTemplate(id);
    const record = applyTemplate(template, '#123456');
    expect(record).toStrictEqual({
      ...defaultParameters,
      ...changed,
      template: id,
      ballColor: template.color,
      customBands: [],
      markings: [],
    });
    expect(Object.keys(record)).toEqual(Object.keys(defaultParameters));
  });

  it.each(['#123456', '#7fa84f', 'not a colour'])('opens the blank canvas as the default record coloured %s', (colour) => {
    expect(applyTemplate(findTemplate('creative'), colour)).toStrictEqual({
      ...defaultParameters,
      ballColor: colour,
      customBands: [],
      markings: [],
    });
  });

  it('gives every design lists of its own', () => {
    const first = applyTemplate(findTemplate('tennis'), '#000000');
    const second = applyTemplate(findTemplate('tennis'), '#000000');
    expect(first.markings).not.toBe(second.markings);
    expect(first.customBands).not.toBe(defaultParameters.customBands);
    first.markings.push({} as never);
    expect(second.markings).toEqual([]);
  });
});

describe('findTemplate', () => {
  it.each<[unknown, TemplateId]>([
    ['golf', 'golf'],
    ['pet-toy', 'pet-toy'],
    ['Golf', 'creative'],
    ['', 'creative'],
    [undefined, 'creative'],
    [null, 'creative'],
    [42, 'creative'],
    ['constructor', 'creative'],
  ])('finds %j as %s', (id, expected) => {
    expect(findTemplate(id).id).toBe(expected);
  });
});
