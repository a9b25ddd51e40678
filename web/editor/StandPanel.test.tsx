// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { click, typeInto } from '../controls/dom-testing';
import type { DesignParameters } from '../model/parameters';
import { textToVectorData } from '../outlines';
import {
  buttonNamed,
  deferred,
  designWith,
  rangeRow,
  renderWithDesign,
  rowLabels,
  segmentedAfter,
  settle,
  type Deferred,
  type HeldDesign,
} from './panel-harness';
import { socketDepthMax, StandPanel, standTextSizeMax } from './StandPanel';

vi.mock('../outlines', () => ({ textToVectorData: vi.fn() }));
const buildText = vi.mocked(textToVectorData);

let held: HeldDesign | undefined;
let requests: Array<{ text: string; font: string; answer: Deferred<string> }>;
beforeEach(() => {
  requests = [];
  buildText.mockReset().mockImplementation((text, font) => {
    const answer = deferred<string>();
    requests.push({ text, font, answer });
    return answer.promise;
  });
});
afterEach(() => {
  held?.view.unmount();
  held = undefined;
});

const stand = (overrides: Partial<DesignParameters> = {}) => designWith({ designKind: 'stand', ...overrides });

function showStand(overrides: Partial<DesignParameters> = {}) {
  held = renderWithDesign(stand(overrides), (parameters, update) => <StandPanel parameters={parameters} onUpdate={update} />);
  return { held, root: held.view.container };
}

describe('clamped slider ends', () => {
  it.each([
    [22, 72, 20.8],
    [22.3, 72, 21.1],
    [6, 72, 4.8],
    [100, 40, 20],
    [3, 72, 2],
    [40, 3, 2],
  ])('a base %i mm high under a %i mm ball lets the socket go %f deep', (height, ball, max) => {
    expect(socketDepthMax(height, ball)).toBe(max);
  });

  it.each([
    ['circle', 86, 70.52],
    ['square', 30, 24.6],
    ['circle', 10, 12],
    ['octagon', 86, 29.21034],
    ['octagon', 30, 12],
  ] as const)('a %s base of %i mm takes labels up to %f mm', (standBaseShape, standBaseSize, max) => {
    expect(standTextSizeMax({ standBaseShape, standBaseSize })).toBe(max);
  });

  it('shows the socket depth and text size within their ends, on their steps, while the record keeps its values', async () => {
    const { held: state, root } = showStand({ standHeight: 6, standSocketDepth: 8, standBaseSize: 30, standTextSize: 30 });
    const depth = rangeRow(root, 'Socket depth');
    expect(depth.box!.value).toBe('4.5');
    expect(depth.slider.max).toBe('4.8');
    const size = rangeRow(root, 'Text size');
    expect(size.box!.value).toBe('24');
    expect(size.slider.max).toBe('24.6');
    await settle();
    expect(state.parameters).toMatchObject({ standSocketDepth: 8, standTextSize: 30 });
    typeInto(depth.box, '3');
    expect(state.parameters.standSocketDepth).toBe(3);
  });

  it.each([
    ['a base typed 2 mm high', { standHeight: 2, standSocketDepth: 8 }, 'Socket depth', '1'],
    ['a ball typed 3 mm wide', { standBallDiameter: 3, standSocketDepth: 8 }, 'Socket depth', '1.5'],
    ['an octagon, whose label stays on its front face', { standBaseShape: 'octagon', standBaseSize: 86, standTextSize: 40 }, 'Text size', '29'],
  ] as const)('shows what the worker builds with, on the slider’s step, for %s', (_, keys, label, shown) => {
    const { root } = showStand(keys);
    expect(rangeRow(root, label).box!.value).toBe(shown);
  });

  it('offers an octagon label no larger than its front face carries', () => {
    const { root } = showStand({ standBaseShape: 'octagon', standBaseSize: 86, standTextSize: 20 });
    const size = rangeRow(root, 'Text size');
    expect([size.box!.value, size.slider.max]).toEqual(['20', '29.21034']);
  });
});

describe('the stand panel', () => {
  it('lays out its rows and names them by base shape and operation', () => {
    const { root } = showStand();
    expect(Array.from(root.querySelectorAll('.control-group-heading strong'), (e) => e.textContent)).toEqual([
      'Ball fit',
      'Stand',
      'Front label',
    ]);
    expect(rowLabels(root)).toEqual([
      'Ball diameter',
      'Socket depth',
      'Fit clearance',
      'Base diameter',
      'Base height',
      'Text size',
      'Engraving depth',
    ]);
    click(buttonNamed(root, 'Octagon'));
    click(buttonNamed(segmentedAfter(root, 'Operation'), 'Raised'));
    expect(held!.parameters).toMatchObject({ standBaseShape: 'octagon', standTextOperation: 'raised' });
    expect(rowLabels(root)).toContain('Base width');
    expect(rowLabels(root).at(-1)).toBe('Relief height');
  });

  it.each([
    ['typing the label', (root: HTMLElement) => typeInto(root.querySelector('.stand-text-field input'), 'Cup 2026'), ['standText', 'Cup 2026']],
    ['choosing a font', (root: HTMLElement) => click(buttonNamed(segmentedAfter(root, 'Font'), 'Rounded')), ['standTextFont', 'rounded']],
  ] as const)('%s sets its key and then empties the outlines', (_, act, first) => {
    const { held: state, root } = showStand({ standTextVectorData: 'old' });
    act(root);
    expect(state.updates).toEqual([first, ['standTextVectorData', '']]);
    expect(state.parameters.standTextVectorData).toBe('');
  });

  it('takes at most 24 characters of label text', () => {
    const { root } = showStand();
    const input = root.querySelector<HTMLInputElement>('.stand-text-field input')!;
    expect(input.maxLength).toBe(24);
    expect(input.placeholder).toBe('BRIVEL');
    expect(input.value).toBe('BRIVEL');
  });
});

describe('label outlines', () => {
  it('builds the label when shown and stores a result that differs', async () => {
    const { held: state } = showStand({ standText: 'Cup', standTextFont: 'technical' });
    await settle();
    expect(requests.map(({ text, font }) => [text, font])).toEqual([['Cup', 'technical']]);
    await requests[0]!.answer.resolve('cup outlines');
    expect(state.updates).toEqual([['standTextVectorData', 'cup outlines']]);
    await settle();
    await requests[1]!.answer.resolve('cup outlines');
    expect(state.updates).toHaveLength(1);
  });

  it('drops an answer for a label that changed meanwhile, and one after the panel is gone', async () => {
    const { held: state, root } = showStand({ standText: 'Old' });
    await settle();
    typeInto(root.querySelector('.stand-text-field input'), 'New');
    await settle();
    await requests[0]!.answer.resolve('old outlines');
    expect(state.parameters.standTextVectorData).toBe('');
    state.view.unmount();
    held = undefined;
    await requests[1]!.answer.resolve('new outlines');
    expect(state.updates.filter(([key, value]) => key === 'standTextVectorData' && value !== '')).toEqual([]);
  });

  it('ignores a failed build', async () => {
    const { held: state } = showStand({ standTextVectorData: 'kept' });
    await settle();
    await requests[0]!.answer.reject(new Error('Could not load the selected font.'));
    expect(state.updates).toEqual([]);
    expect(state.parameters.standTextVectorData).toBe('kept');
  });
});
