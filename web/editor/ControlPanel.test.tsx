// @vitest-environment jsdom
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, typeInto, type Rendered } from '../controls/dom-testing';
import { defaultParameters, type BodyMode, type DesignParameters, type ParameterKey, type SurfacePattern } from '../model/parameters';
import { featureCentres, patternCells } from '../../worker/bodies';
import { changeMode, changePattern, changeSeamPattern } from '../model/rules';
import type { TemplateId } from '../model/template-ids';
import { applyTemplate, findTemplate } from '../model/templates';
import { seamWidthMax } from '../model/size-labels';
import { ControlPanel, keychainRanges, type UpdateParameter } from './ControlPanel';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

/** The panel driven the way the App drives it, with the record readable after each change. */
function mount(start: DesignParameters) {
  const state = { parameters: start };
  const notices: string[] = [];
  function Harness() {
    const [parameters, setParameters] = useState(start);
    state.parameters = parameters;
    const onUpdate: UpdateParameter = (key, value) => setParameters((previous) => ({ ...previous, [key]: value }));
    return (
      <ControlPanel
        parameters={parameters}
        onUpdate={onUpdate}
        onModeChange={(mode) => setParameters((previous) => changeMode(previous, mode))}
        onPatternChange={(pattern) => setParameters((previous) => changePattern(previous, pattern))}
        onSeamPatternChange={(seam) => setParameters((previous) => changeSeamPattern(previous, seam))}
        onNotice={(text) => notices.push(text)}
      />
    );
  }
  view = render(<Harness />);
  return state;
}

function design(overrides: Record<string, unknown> = {}): DesignParameters {
  return { ...defaultParameters, ...overrides } as DesignParameters;
}

const fromTemplate = (id: TemplateId) => applyTemplate(findTemplate(id), '#7fa84f');
const panel = () => view!.container.querySelector('aside.control-panel')!;

/** Section titles and group headings in display order. */
function outline(): string[] {
  return Array.from(panel().children).flatMap((child) => {
    if (child.classList.contains('control-group-heading')) return [`# ${child.querySelector('strong')!.textContent}`];
    const label = child.querySelector(':scope > .section-label > span');
    return label ? [label.textContent!] : [];
  });
}

function section(title: string): Element {
  const found = Array.from(panel().querySelectorAll('.panel-section')).find(
    (s) => s.querySelector(':scope > .section-label > span')?.textContent === title,
  );
  if (!found) throw new Error(`no section ${title}`);
  return found;
}

function buttons(scope: Element): HTMLButtonElement[] {
  return Array.from(scope.querySelectorAll<HTMLButtonElement>('.segmented-control button'));
}

function choose(scope: Element, label: string) {
  click(buttons(scope).find((b) => b.textContent === label) ?? null);
}

/** Each slider row as [label, shown value, min, max]. */
function fields(scope: Element): [string, string, string, string][] {
  return Array.from(scope.querySelectorAll('.range-field')).map((field) => {
    const slider = field.querySelector<HTMLInputElement>('input[type="range"]')!;
    const box = field.querySelector<HTMLInputElement>('input[type="number"]');
    const shown = box ? box.value : field.querySelector('.number-entry strong')!.textContent!;
    return [slider.getAttribute('aria-label')!, shown, slider.min, slider.max];
  });
}

function field(label: string): Element {
  const found = Array.from(panel().querySelectorAll('.range-field')).find(
    (f) => f.querySelector('input[type="range"]')!.getAttribute('aria-label') === label,
  );
  if (!found) throw new Error(`no field ${label}`);
  return found;
}

const hint = (label: string) => field(label).querySelector('.field-heading small')?.textContent;
const helpParagraphs = (title: string) =>
  Array.from(panel().querySelectorAll(`[aria-label="Help: ${title}"] + .tooltip-card p`)).map((p) => p.textContent);

describe('ControlPanel sections', () => {
  it('shows the ball sections in order', () => {
    mount(design());
    expect(outline()).toEqual([
      'Model colors',
      '# Ball',
      'Structure',
      'Pattern',
      'Dimensions',
      'Keychain',
      '# Bands & text',
      'Sport detailing',
      'Text & logos',
      'Mesh quality',
    ]);
    const headings = Array.from(panel().querySelectorAll('.control-group-heading span')).map((s) => s.textContent);
    expect(headings).toEqual(['Structure, pattern & dimensions', 'Sport lines, labels & logos']);
    expect(section('Dimensions').classList.contains('parameter-stack')).toBe(true);
    expect(section('Keychain').classList.contains('parameter-stack')).toBe(true);
  });

  it.each(['ball', 'Ball', 'rugby', ''])('treats the design kind %o as a ball', (designKind) => {
    mount(design({ designKind }));
    expect(outline()).toContain('Structure');
  });

  it('shows the stand panel between the colours and the quality for a stand', () => {
    mount(fromTemplate('stand'));
    expect(outline()).toEqual(['Model colors', '# Ball fit', 'Socket', '# Stand', 'Base', '# Front label', 'Mesh quality']);
  });

  it('words the help cards as the studio does', () => {
    mount(design());
    expect(helpParagraphs('Structure')).toEqual([
      'Solid creates a completely filled ball.',
      'Hollow shell creates a closed ball with controlled wall thickness.',
      'Perforated cuts triangles, hexagons or circles through the shell.',
      'Airless lattice builds an open printable network.',
    ]);
    expect(helpParagraphs('Surface pattern')).toHaveLength(5);
    expect(helpParagraphs('Surface pattern')[4]).toBe(
      'For a seamless grid, diameter and cell count determine the physical cell size together. The approximate size is shown beside the count control.',
    );
    expect(helpParagraphs('Keychain loop')[1]).toBe(
      'Surface offset sinks the loop into the ball or moves it outward. Rotation turns its plane around the attachment axis, while profile roundness changes the loop from a square to a circular cross-section.',
    );
    expect(helpParagraphs('Sport lines')[1]).toBe(
      'On an airless ball, Inset moves the structural line toward the center and Raised moves it outward. Both remain connected to the lattice.',
    );
    const bold = ['Structure', 'Pattern', 'Sport detailing'].flatMap((title) =>
      Array.from(section(title).querySelectorAll(':scope > .section-label .tooltip-card p strong')).map((b) => b.textContent),
    );
    expect(bold).toEqual(['Solid', 'Hollow shell', 'Perforated', 'Airless lattice', 'None', 'Inset', 'Raised', 'Custom']);
  });
});

describe('Model colors', () => {
  const swatches = () =>
    Array.from(section('Model colors').querySelectorAll('.model-color-grid label')).map((label) => [
      label.querySelector('input')!.getAttribute('aria-label'),
      label.querySelector('strong')!.textContent,
      label.querySelector('small')!.textContent,
    ]);
  const grid = () => section('Model colors').querySelector('.model-color-grid')!.className;
  const note = () => section('Model colors').querySelector('p')!.textContent;

  it('shows three swatches with upper-case values for a multicolour ball', () => {
    mount(design());
    expect(swatches()).toEqual([
      ['Ball color', 'Ball', '#7FA84F'],
      ['Bands and frame color', 'Bands', '#F2F1EA'],
      ['Text and logo color', 'Text/logo', '#20231F'],
    ]);
    expect(grid()).toBe('model-color-grid');
    expect(note()).toBe('3MF keeps separate ball, band and marking colors. STL stores geometry only.');
  });

  it('keeps one swatch in single colour mode', () => {
    const state = mount(design());
    choose(section('Model colors'), 'One color');
    expect(state.parameters.colorMode).toBe('single');
    expect(swatches()).toEqual([['Ball color', 'Ball', '#7FA84F']]);
    expect(grid()).toBe('model-color-grid single-color');
    expect(note()).toBe('One material for straightforward TPU printing. STL stores geometry only.');
  });

  it('captions a stand’s two swatches Stand and Text', () => {
    mount(fromTemplate('stand'));
    expect(swatches().map(([, caption]) => caption)).toEqual(['Stand', 'Text']);
    expect(grid()).toBe('model-color-grid stand-colors');
  });

  it('stores a picked colour under its key', () => {
    const state = mount(design());
    typeInto(panel().querySelector('input[aria-label="Bands and frame color"]'), '#336699');
    expect(state.parameters.detailColor).toBe('#336699');
  });

  it.each([
    [123456, '123456'],
    [null, 'NULL'],
    [{ r: 1 }, '{"R":1}'],
    ['#abcdef', '#ABCDEF'],
  ])('captions the stored colour %o by its text form %s', (ballColor, caption) => {
    mount(design({ ballColor, markingColor: ballColor }));
    expect(swatches()[0][2]).toBe(caption);
    expect(swatches()[2][2]).toBe(caption);
  });
});

describe('Structure and Pattern', () => {
  const patterns = () => buttons(section('Pattern').querySelector('.segmented-control')!).map((b) => [b.textContent, b.disabled]);

  it.each([
    ['Solid', [['None', false], ['Triangles', false], ['Hexagons', false], ['Dots', false], ['Spikes', false]]],
    ['Perforated', [['None', true], ['Triangles', false], ['Hexagons', false], ['Circles', false], ['Spikes', false]]],
    ['Airless lattice', [['None', true], ['Triangles', false], ['Hexagons', false], ['Dots', true], ['Spikes', true]]],
  ])('relabels and disables the patterns for %s', (mode, expected) => {
    mount(design({ mode: 'shell' }));
    choose(section('Structure'), mode);
    expect(patterns()).toEqual(expected);
  });

  it('applies the mode rule: a perforated body leaves None for Dots', () => {
    const state = mount(design({ mode: 'shell', pattern: 'none' }));
    choose(section('Structure'), 'Perforated');
    expect(state.parameters.pattern).toBe('dots');
    expect(buttons(section('Pattern')).find((b) => b.classList.contains('is-active'))!.textContent).toBe('Circles');
  });

  it('lays the structure and pattern choices in two columns with the pattern icons', () => {
    mount(design());
    for (const title of ['Structure', 'Pattern', 'Sport detailing']) {
      expect(section(title).querySelector<HTMLElement>('.segmented-control')!.style.gridTemplateColumns).toBe(
        'repeat(2, minmax(0, 1fr))',
      );
    }
    const icons = buttons(section('Pattern')).map((b) => {
      const svg = b.querySelector('svg')!;
      return [svg.getAttribute('class')!.split(' ')[1], svg.getAttribute('width')];
    });
    expect(icons).toEqual([
      ['lucide-circle', '15'],
      ['lucide-triangle', '16'],
      ['lucide-hexagon', '16'],
      ['lucide-circle-dot', '16'],
      ['lucide-sparkles', '16'],
    ]);
  });

  it('applies the pattern rule when switching onto a cell pattern', () => {
    const state = mount(design({ mode: 'solid', pattern: 'dots', diameter: 100 }));
    choose(section('Pattern'), 'Triangles');
    expect(state.parameters).toMatchObject({ pattern: 'triangles', featureWidth: 1.3, cellFrequency: 8 });
  });

  it.each([
    ['solid', 'hexagons', true],
    ['shell', 'dots', true],
    ['shell', 'none', false],
    ['perforated', 'hexagons', false],
    ['lattice', 'hexagons', false],
  ])('offers the operation for %s with %s: %s', (mode, pattern, shown) => {
    mount(design({ mode, pattern }));
    const operation = section('Pattern').querySelector('.sub-control');
    expect(operation !== null).toBe(shown);
    if (operation) {
      expect(operation.querySelector('.mini-label')!.textContent).toBe('Operation');
      expect(buttons(operation).map((b) => b.textContent)).toEqual(['Raised', 'Grooved']);
    }
  });
});

describe('Dimensions', () => {
  it('shows the rows of the default lattice', () => {
    mount(design());
    expect(fields(section('Dimensions'))).toEqual([
      ['Diameter', '72', '20', '240'],
      ['Strut thickness', '2.4', '0.6', '10'],
      ['Cell count', '92', '2', '8'],
    ]);
    expect(hint('Cell count')).toBe('≈ 13.3 mm each');
  });

  it('shows the rugby length and ratio', () => {
    mount(design({ shape: 'rugby', diameter: 72, rugbyAspectRatio: 1.52 }));
    expect(fields(section('Dimensions')).slice(0, 2)).toEqual([
      ['Length', '72', '20', '240'],
      ['Length ratio', '1:1.52', '1.2', '1.8'],
    ]);
    expect(hint('Length ratio')).toBe('≈ 47.4 mm wide');
  });

  it('replaces the cell count by the football panel count', () => {
    const state = mount(fromTemplate('football'));
    expect(fields(section('Dimensions')).map(([label]) => label)).not.toContain('Cell count');
    const row = section('Dimensions').querySelector('.read-only-parameter')!;
    expect(row.querySelector('span')!.textContent).toBe('Panel countclassic football layout');
    expect(row.querySelector('small')!.textContent).toBe('classic football layout');
    expect(row.querySelector('strong')!.textContent).toBe('32');
    expect(state.parameters.cellFrequency).toBe(fromTemplate('football').cellFrequency);
  });

  it.each([
    ['triangles', 1, '20'],
    ['triangles', 8, '1280'],
    ['hexagons', 2, '42'],
  ])('counts %s cells at frequency %i without grouping', (pattern, cellFrequency, count) => {
    mount(design({ mode: 'solid', pattern, cellFrequency }));
    const [, shown, min] = fields(section('Dimensions')).find(([label]) => label === 'Cell count')!;
    expect([shown, min]).toEqual([count, pattern === 'hexagons' ? '2' : '1']);
  });

  it.each([
    ['hexagons', 1],
    ['hexagons', 0],
    ['hexagons', 2.6],
    ['triangles', 12],
    ['triangles', 1.4],
  ])('shows the cells the worker builds for %s at a stored frequency of %d', (pattern, cellFrequency) => {
    mount(design({ mode: 'solid', pattern, cellFrequency }));
    const [, shown, min] = fields(section('Dimensions')).find(([label]) => label === 'Cell count')!;
    const built = patternCells({ pattern: pattern as SurfacePattern, cellFrequency });
    expect(shown).toBe(String(built.length));
    const slider = field('Cell count').querySelector<HTMLInputElement>('input[type="range"]')!;
    // The thumb sits on the frequency built, also for the 12 pentagons of hexagons at 1.
    expect(slider.value).toBe(String(Math.min(8, Math.max(1, Math.round(cellFrequency)))));
    expect(min).toBe(pattern === 'hexagons' && Math.round(cellFrequency) > 1 ? '2' : '1');
  });

  it('keeps the figures and the slider together when triangles at 1 become hexagons, until the slider moves', () => {
    const state = mount(design({ mode: 'solid', pattern: 'triangles', cellFrequency: 1 }));
    choose(section('Pattern'), 'Hexagons');
    expect(state.parameters).toMatchObject({ pattern: 'hexagons', cellFrequency: 1 });
    const row = () => fields(section('Dimensions')).find(([label]) => label === 'Cell count')!;
    expect(row()).toEqual(['Cell count', '12', '1', '8']);
    const slider = field('Cell count').querySelector<HTMLInputElement>('input[type="range"]')!;
    expect([slider.value, slider.getAttribute('aria-valuetext')]).toEqual(['1', '12']);
    typeInto(slider, '2');
    expect(row()).toEqual(['Cell count', '42', '2', '8']);
  });

  it.each([
    ['perforated', 5],
    ['solid', 0],
    ['solid', 3.5],
  ])('counts the features the worker builds for a %s body at a stored density of %d', (mode, density) => {
    mount(design({ mode, pattern: 'spikes', density }));
    const row = fields(section('Dimensions')).at(-1)!;
    expect(row[1]).toBe(String(featureCentres({ mode: mode as BodyMode, density }).length));
  });

  it.each([
    [{ mode: 'solid', pattern: 'dots' }, ['Diameter', 'Feature width', 'Relief height', 'Feature count']],
    [{ mode: 'solid', pattern: 'none' }, ['Diameter']],
    [{ mode: 'shell', pattern: 'hexagons', effect: 'grooved' }, ['Diameter', 'Wall thickness', 'Cell gap', 'Cell count', 'Groove depth']],
    [{ mode: 'perforated', pattern: 'dots' }, ['Diameter', 'Wall thickness', 'Hole diameter', 'Hole count']],
    [{ mode: 'perforated', pattern: 'triangles' }, ['Diameter', 'Wall thickness', 'Rib thickness', 'Cell count']],
    [{ mode: 'lattice', pattern: 'spikes' }, ['Diameter', 'Strut thickness', 'Feature count']],
  ])('shows the rows of %o', (overrides, labels) => {
    mount(design(overrides));
    expect(fields(section('Dimensions')).map(([label]) => label)).toEqual(labels);
  });

  it.each([
    ['perforated', 1, '42'],
    ['perforated', 3, '642'],
    ['solid', 2, '92'],
  ])('counts the features of a %s body at density %i', (mode, density, count) => {
    mount(design({ mode, pattern: 'spikes', density }));
    const row = fields(section('Dimensions')).at(-1)!;
    expect(row[1]).toBe(count);
    expect(hint(row[0])).toBe('evenly distributed');
  });

  it('stores a typed diameter beyond the slider as typed', () => {
    const state = mount(design());
    typeInto(field('Diameter').querySelector('input[type="number"]'), '300');
    expect(state.parameters.diameter).toBe(300);
    expect(field('Diameter').querySelector<HTMLInputElement>('input[type="range"]')!.max).toBe('240');
  });
});

describe('Keychain', () => {
  it('switches the loop on and off and shows its rows while on', () => {
    const state = mount(design());
    expect(section('Keychain').querySelector('.keychain-controls')).toBeNull();
    choose(section('Keychain'), 'Add loop');
    expect(state.parameters.keychainEnabled).toBe(true);
    const controls = section('Keychain').querySelector('.sub-control.keychain-controls')!;
    expect(fields(controls)).toEqual([
      ['Loop diameter', '10', '6', '24'],
      ['Hole diameter', '5', '2.5', '8'],
      ['Surface offset', '0', '-5.5', '0.8'],
      ['Profile roundness', '85', '0', '100'],
      ['Loop rotation', '0', '-180', '180'],
    ]);
    choose(section('Keychain'), 'Off');
    expect(state.parameters.keychainEnabled).toBe(false);
  });

  it('shows the hole the loop is built with while the record keeps its value', () => {
    const state = mount(design({ keychainEnabled: true, keychainOuterDiameter: 24, keychainHoleDiameter: 22 }));
    const loop = field('Loop diameter').querySelector('input[type="range"]');
    typeInto(loop, '10');
    expect(state.parameters.keychainOuterDiameter).toBe(10);
    expect(state.parameters.keychainHoleDiameter).toBe(22);
    const [, hole, , holeMax] = fields(section('Keychain')).find(([label]) => label === 'Hole diameter')!;
    // The loop is built with the 8.4 mm hole a 10 mm loop holds; the slider ends at 8, and the box shows where it is.
    expect([hole, holeMax]).toEqual(['8', '8']);
    expect(field('Hole diameter').querySelector<HTMLInputElement>('input[type="range"]')!.value).toBe('8');
    const [, , offsetMin, offsetMax] = fields(section('Keychain')).find(([label]) => label === 'Surface offset')!;
    expect([offsetMin, offsetMax]).toEqual(['-5.5', '0.2']);
  });

  it.each([
    [6, 2.5, { holeMax: 4, shownHole: 2.5, offsetMin: -3.3 }],
    [24, 5, { holeMax: 22, shownHole: 5, offsetMin: -8 }],
    [4, 3, { holeMax: 3, shownHole: 3, offsetMin: -2.2 }], // a loop typed below 6 mm is built at 6
    [10, 1, { holeMax: 8, shownHole: 2.5, offsetMin: -5.5 }],
  ])('bounds the loop %d / hole %d', (outer, hole, expected) => {
    const ranges = keychainRanges(outer, hole);
    expect(ranges).toMatchObject({ holeMax: expected.holeMax, shownHole: expected.shownHole });
    expect(ranges.offsetMin).toBeCloseTo(expected.offsetMin, 10);
  });
});

describe('Sport detailing', () => {
  const seamBlock = () => section('Sport detailing').querySelector('.seam-parameters');

  it('offers the seam layouts and their controls once a layout is chosen', () => {
    const state = mount(design());
    expect(buttons(section('Sport detailing')).map((b) => b.textContent)).toEqual([
      'None',
      'Custom',
      'Tennis',
      'Football',
      'Basketball',
      'Volleyball',
      'Baseball',
      'Rugby',
    ]);
    expect(seamBlock()).toBeNull();
    choose(section('Sport detailing'), 'Volleyball');
    expect(state.parameters.seamPattern).toBe('volleyball');
    expect(Array.from(seamBlock()!.querySelectorAll('.mini-label')).map((l) => l.textContent)).toEqual([
      'Band position',
      'Band profile',
    ]);
    expect(buttons(seamBlock()!).map((b) => b.textContent)).toEqual(['Inset', 'Raised', 'Flat', 'Rounded']);
    expect(fields(seamBlock()!).map(([label]) => label)).toEqual(['Band thickness', 'Band depth']);
    choose(seamBlock()!, 'Raised');
    expect(state.parameters.seamOperation).toBe('raised');
    expect(fields(seamBlock()!).map(([label]) => label)).toEqual(['Band thickness', 'Band height']);
  });

  it.each([
    ['baseball', ['Band thickness', 'Stitch density', 'Stitch thickness', 'Band depth']],
    ['tennis', ['Band thickness', 'Band curvature', 'Band depth']],
    ['basketball', ['Band thickness', 'Band curvature', 'Band depth']],
    ['rugby', ['Band thickness', 'Band depth']],
  ])('shows the %s rows', (seamPattern, labels) => {
    mount(design({ seamPattern }));
    expect(fields(seamBlock()!).map(([label]) => label)).toEqual(labels);
  });

  it.each([
    [120, 36],
    [72, 28.8],
    [20, 8],
    [240, 36],
  ])('lets the band thickness of a %d mm ball reach %d', (diameter, max) => {
    expect(seamWidthMax(diameter)).toBeCloseTo(max, 10);
  });

  it('puts the custom band editor first in the seam block and stores its list', () => {
    const state = mount(design());
    choose(section('Sport detailing'), 'Custom');
    expect(state.parameters.customBands).toHaveLength(1);
    const first = seamBlock()!.firstElementChild!;
    expect(first.textContent).toContain('Band 1');
    expect(first.classList.contains('mini-label')).toBe(false);
    const add = Array.from(seamBlock()!.querySelectorAll('button')).find((b) => b.textContent?.includes('Add band'));
    click(add ?? null);
    expect(state.parameters.customBands).toHaveLength(2);
    choose(section('Sport detailing'), 'Tennis');
    expect(seamBlock()!.textContent).not.toContain('Band 1');
    expect(state.parameters.customBands).toHaveLength(2);
  });

  it('adds one band when custom is chosen again with no bands', () => {
    const state = mount(design({ seamPattern: 'custom', customBands: [] }));
    choose(section('Sport detailing'), 'Custom');
    expect(state.parameters.customBands).toHaveLength(1);
  });
});

describe('Mesh quality', () => {
  it.each([
    ['Draft', 'draft'],
    ['Fine', 'fine'],
  ])('stores %s as %s for a ball and a stand', (label, quality) => {
    for (const start of [design(), fromTemplate('stand')]) {
      const state = mount(start);
      choose(section('Mesh quality'), label);
      expect(state.parameters.quality).toBe(quality);
      view!.unmount();
      view = undefined;
    }
  });
});

describe('updates', () => {
  it('sets exactly one key through the one-key update', () => {
    const onUpdate = vi.fn();
    view = render(
      <ControlPanel
        parameters={design({ seamPattern: 'tennis' })}
        onUpdate={onUpdate}
        onModeChange={vi.fn()}
        onPatternChange={vi.fn()}
        onSeamPatternChange={vi.fn()}
        onNotice={vi.fn()}
      />,
    );
    typeInto(field('Band curvature').querySelector('input[type="number"]'), '70');
    typeInto(field('Band thickness').querySelector('input[type="range"]'), '2.5');
    expect(onUpdate.mock.calls as [ParameterKey, unknown][]).toEqual([
      ['seamCurvature', 70],
      ['seamWidth', 2.5],
    ]);
  });
});
