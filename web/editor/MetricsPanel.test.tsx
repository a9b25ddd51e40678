// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { render, type Rendered } from '../controls/dom-testing';
import { defaultParameters, type DesignParameters } from '../model/parameters';
import { findTemplate } from '../model/templates';
import type { GenerationStatus } from '../../worker/client';
import type { GenerationResult, MeshStats } from '../../worker/protocol';
import { estimateStlBytes, formatFileSize, MetricsPanel } from './MetricsPanel';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

describe('STL size estimate', () => {
  it.each([
    [0, 84],
    [1, 134],
    [1000, 50_084],
  ])('%i triangles take %i bytes', (triangles, bytes) => {
    expect(estimateStlBytes(triangles)).toBe(bytes);
  });

  it.each([
    [0, '0 KB'],
    [84, '1 KB'],
    [1024, '1 KB'],
    [1025, '2 KB'],
    [1048575, '1024 KB'],
    [1048576, '1.0 MB'],
    [1048577, '1.0 MB'],
    [estimateStlBytes(500_000), '23.8 MB'],
    [10 * 1048576 - 1, '10.0 MB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

function stats(overrides: Partial<MeshStats> = {}): MeshStats {
  return {
    vertices: 10,
    triangles: 20_000,
    volume: 12345.6,
    surfaceArea: 16286.02,
    genus: 0,
    watertight: true,
    nonManifoldEdges: 0,
    components: 1,
    componentVolumes: [12345.6],
    buildTimeMs: 5,
    dimensions: [72, 72, 71.96],
    warnings: [],
    ...overrides,
  };
}

function status(meshStats: MeshStats | null, state: GenerationStatus['state'] = 'ready'): GenerationStatus {
  return { ball: meshStats ? ({ stats: meshStats } as GenerationResult) : null, state, error: null };
}

function design(overrides: Record<string, unknown> = {}): DesignParameters {
  return { ...defaultParameters, ...overrides } as DesignParameters;
}

function show(parameters: DesignParameters, generation: GenerationStatus) {
  view?.unmount();
  view = render(<MetricsPanel parameters={parameters} status={generation} currentTemplate={findTemplate(parameters.template)} />);
}

function rows(): [string, string][] {
  return Array.from(view!.container.querySelectorAll('.metric-row')).map((row) => [
    row.querySelector('span')!.textContent!,
    row.querySelector('strong')!.textContent!,
  ]);
}

describe('MetricsPanel', () => {
  it('shows dashes for the mesh figures until a mesh exists', () => {
    show(design(), status(null, 'building'));
    expect(rows()).toEqual([
      ['Template', 'Full creativity'],
      ['Diameter', '72 mm'],
      ['Bounding size', '—'],
      ['Volume', '—'],
      ['Surface area', '—'],
      ['STL estimate', '—'],
    ]);
  });

  it('shows the figures of the mesh in the locale, and the size as stored', () => {
    show(design({ mode: 'shell', seamPattern: 'basketball', diameter: 72.5, wallThickness: 2.25 }), status(stats()));
    expect(rows()).toEqual([
      ['Template', 'Full creativity'],
      ['Diameter', '72.5 mm'],
      ['Bounding size', '72 × 72 × 72'],
      ['Wall thickness', '2.25 mm'],
      ['Seams', 'basketball'],
      ['Volume', '12,346 mm³'],
      ['Surface area', '16,286 mm²'],
      ['STL estimate', '977 KB'],
    ]);
  });

  it('lists the result’s warnings once each, in the build’s order, in a polite region the figures do not move for', () => {
    const loop = 'The keychain loop cannot touch the ball and is left out.';
    const lacking = 'Marking "⚽" has characters the font lacks (⚽); each is printed as a box.';
    const warned = () => Array.from(view!.container.querySelectorAll('.build-warnings li')).map((item) => item.textContent);
    show(design(), status(stats()));
    const plainRows = rows();
    const region = view!.container.querySelector('.build-warnings')!;
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(region.childElementCount).toBe(0);

    show(design(), status(stats({ warnings: [loop, lacking, loop] })));
    expect(warned()).toEqual([loop, lacking]);
    expect(rows()).toEqual(plainRows);
    // Kept with the figures of the last good mesh while the next one builds.
    show(design(), status(stats({ warnings: [lacking] }), 'building'));
    expect(warned()).toEqual([lacking]);

    show(design(), status(stats()));
    expect(view!.container.querySelector('.build-warnings')!.childElementCount).toBe(0);
    show(design(), status(null, 'building'));
    expect(warned()).toEqual([]);
  });

  it('labels a rugby ball by its length and shows the wall of a perforated body', () => {
    show(design({ template: 'rugby', shape: 'rugby', mode: 'perforated', diameter: 120 }), status(null));
    expect(rows().slice(0, 3)).toEqual([
      ['Template', 'Rugby'],
      ['Length', '120 mm'],
      ['Bounding size', '—'],
    ]);
    expect(rows().map(([label]) => label)).toContain('Wall thickness');
  });

  it.each([
    ['as stored when the base and ball hold it', { standSocketDepth: 8 }, '8 mm'],
    ['held by a 6 mm base', { standSocketDepth: 8, standHeight: 6 }, '4.8 mm'],
    ['held by the ball’s radius', { standSocketDepth: 30, standHeight: 100, standBallDiameter: 40 }, '20 mm'],
    ['with the base’s binary noise dropped', { standSocketDepth: 60, standHeight: 8.3 }, '7.1 mm'],
  ])('shows the socket depth the stand is built with: %s', (_, keys, shown) => {
    show(design({ designKind: 'stand', template: 'stand', ...keys }), status(null));
    expect(rows().find(([label]) => label === 'Socket depth')![1]).toBe(shown);
  });

  it('shows the stand rows and none of the ball rows, whatever the ball keys say', () => {
    show(
      design({ designKind: 'stand', template: 'stand', mode: 'shell', seamPattern: 'tennis', standSocketDepth: 40, standBaseSize: 90.5 }),
      status(stats({ dimensions: [90.5, 90.5, 22] })),
    );
    expect(rows().map(([label]) => label)).toEqual([
      'Template',
      'Base size',
      'Bounding size',
      'Ball diameter',
      'Socket depth',
      'Volume',
      'Surface area',
      'STL estimate',
    ]);
    expect(rows()[1][1]).toBe('90.5 mm');
    // The 22 mm base holds the 40 mm socket to 22 − 1.2.
    expect(rows()[4][1]).toBe('20.8 mm');
    expect(view!.container.querySelector('.quality-note span')!.textContent).toBe(
      'The spherical socket and front label are included in the closed export mesh.',
    );
  });

  it.each(['draft', 'standard', 'fine'])('names the %s quality as stored', (quality) => {
    show(design({ quality }), status(null));
    expect(view!.container.querySelector('.quality-note strong')!.textContent).toBe(`${quality} geometry`);
    expect(view!.container.querySelector('.quality-note span')!.textContent).toBe(
      'Sport seams and branding are included in the closed export mesh.',
    );
  });

  it('prints keys taken as stored through their text form, whatever they hold', () => {
    show(design({ diameter: '72', mode: 'shell', wallThickness: null, seamPattern: { kind: 'odd' }, quality: 7 }), status(null));
    expect(rows()).toContainEqual(['Diameter', '72 mm']);
    expect(rows()).toContainEqual(['Wall thickness', 'null mm']);
    expect(rows()).toContainEqual(['Seams', '{"kind":"odd"}']);
    expect(view!.container.querySelector('.quality-note strong')!.textContent).toBe('7 geometry');
  });
});
