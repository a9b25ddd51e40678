// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { chooseBandPath } from '../../worker/markings';
import { click, typeInto } from '../controls/dom-testing';
import { bandLabels, createCustomBand, type Marking } from '../model/markings';
import type { DesignParameters, SeamPattern } from '../model/parameters';
import { rasterizeLogo, svgToVectorData, textToVectorData } from '../outlines';
import { appendMarking, MarkingsPanel, markingSubtitle, markingTitle, placementChange } from './MarkingsPanel';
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

// The outline and mask builders are replaced here so that each test decides when and how they finish.
vi.mock('../outlines', () => ({
  textToVectorData: vi.fn(),
  svgToVectorData: vi.fn(),
  rasterizeLogo: vi.fn(),
}));

const buildText = vi.mocked(textToVectorData);
const buildSvg = vi.mocked(svgToVectorData);
const buildMask = vi.mocked(rasterizeLogo);

let held: HeldDesign | undefined;
beforeEach(() => {
  // By default outlines never arrive; tests that need them set their own.
  buildText.mockReset().mockImplementation(() => new Promise(() => undefined));
  buildSvg.mockReset();
  buildMask.mockReset();
});
afterEach(() => {
  held?.view.unmount();
  held = undefined;
});

function marking(id: string, fields: Partial<Marking> = {}): Marking {
  return {
    id,
    type: 'text',
    operation: 'engraved',
    text: 'BRIVEL',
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
    ...fields,
  };
}

function showPanel(design: Partial<DesignParameters>) {
  const notices: string[] = [];
  held = renderWithDesign(designWith(design), (parameters, update) => (
    <MarkingsPanel parameters={parameters} onUpdate={update} onNotice={(text) => notices.push(text)} />
  ));
  const root = held.view.container;
  const state = held;
  return {
    held: state,
    root,
    notices,
    markings: () => state.parameters.markings,
    editor: () => root.querySelector<HTMLElement>('.marking-editor'),
    selectedTitle: () => root.querySelector('.marking-list > .is-selected strong')?.textContent ?? null,
    textInput: () => root.querySelector<HTMLInputElement>('.text-marking-field input'),
    fileInput: () => root.querySelector<HTMLInputElement>('.logo-upload input[type=file]'),
    select: (index: number) => click(root.querySelectorAll('.marking-select')[index]!),
  };
}

function chooseFile(input: HTMLInputElement | null, file: File | null) {
  if (!input) throw new Error('no file input');
  Object.defineProperty(input, 'files', { configurable: true, value: file ? [file] : [] });
  act(() => {
    input.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('row titles and subtitles', () => {
  it.each([
    [{ type: 'text', text: 'Hi', logoName: '' }, 'Hi'],
    [{ type: 'text', text: '', logoName: 'x.png' }, 'Text 3'],
    [{ type: 'logo', text: 'Hi', logoName: 'crest.svg' }, 'crest.svg'],
    [{ type: 'logo', text: 'Hi', logoName: '' }, 'Logo 3'],
  ] as const)('%o is titled %s', (fields, title) => {
    expect(markingTitle(fields, 3)).toBe(title);
  });

  it.each<[SeamPattern, Partial<Marking>, string, number]>([
    ['none', { placement: 'band', position: 62 }, '62% around ball', 0],
    ['tennis', { placement: 'surface', position: 62.5 }, 'Surface · 62.5%', 0],
    ['tennis', { placement: 'band', position: 50 }, '1 · 50%', 0],
    ['basketball', { placement: 'band', bandIndex: 1, position: 40 }, 'Vertical · 40%', 0],
    ['football', { placement: 'band', bandIndex: 4.5, position: 50 }, '6 · 50%', 0],
    ['custom', { placement: 'band', bandIndex: 0, position: 50 }, 'Add a band · 50%', 0],
    ['custom', { placement: 'band', bandIndex: 3, position: 50 }, 'Band 2 · 50%', 2],
  ])('%s with %o reads %s', (seamPattern, fields, text, bandCount) => {
    const customBands = Array.from({ length: bandCount }, (_, index) => ({
      id: `b${index}`,
      rotation: 0,
      tilt: 0,
      curveAngle: 0,
      curvature: 50,
    }));
    expect(markingSubtitle(marking('m', fields), { seamPattern, customBands })).toBe(text);
  });

  // Indices the band picker sets, and stored ones that are fractional, negative or past the last
  // band. Rugby, volleyball and football rank more seam paths than they have labels (3, 48 and 90
  // against 1, 6 and 6), so on those only indices within the labels name a band.
  it.each<[SeamPattern, number, number]>([
    ['tennis', 0, 0],
    ['tennis', 4, 0],
    ['baseball', 2.6, 0],
    ['rugby', 0.4, 0],
    ['basketball', 0, 0],
    ['basketball', 1, 0],
    ['basketball', 1.6, 0],
    ['basketball', 0.5, 0],
    ['basketball', 5, 0],
    ['basketball', -3, 0],
    ['basketball', Number.NaN, 0],
    ['volleyball', 3, 0],
    ['volleyball', 4.6, 0],
    ['football', 5, 0],
    ['football', 1.49, 0],
    ['custom', 1.5, 3],
    ['custom', 7, 3],
    ['custom', 0, 1],
    ['custom', 0, 0],
  ])('names the band the worker builds on for %s at band index %d with %i custom bands', (seamPattern, bandIndex, bandCount) => {
    const design = designWith({ seamPattern, customBands: Array.from({ length: bandCount }, (_, index) => createCustomBand(index)) });
    const label = markingSubtitle(marking('m', { placement: 'band', bandIndex, position: 50 }), design).replace(/ · 50%$/, '');
    const built = chooseBandPath(design, bandIndex);
    if (built === null) {
      expect(label).toBe('Add a band');
      return;
    }
    const named = bandLabels(design).indexOf(label);
    expect(named).toBeGreaterThanOrEqual(0);
    expect(chooseBandPath(design, named)).toEqual(built);
  });
});

describe('adding and deleting markings', () => {
  it.each<[SeamPattern, Partial<Marking>]>([
    ['none', { placement: 'surface', position: 62, latitude: 20 }],
    ['tennis', { placement: 'band', position: 50, latitude: 0 }],
  ])('a new marking on %s sits at %o', (seamPattern, placed) => {
    const outcome = appendMarking([marking('a')], 'logo', { seamPattern });
    if ('notice' in outcome) throw new Error('refused');
    expect(outcome.markings[0]!.id).toBe('a');
    expect(outcome.added).toMatchObject({ type: 'logo', ...placed });
  });

  it('refuses a ninth marking with its notice', () => {
    const eight = Array.from({ length: 8 }, (_, index) => marking(`m${index}`));
    expect(appendMarking(eight, 'text', { seamPattern: 'none' })).toEqual({ notice: 'A design can contain up to 8 markings.' });
  });

  it('adds up to eight, selecting each, then disables both add buttons', () => {
    const panel = showPanel({ seamPattern: 'none', markings: [] });
    expect(panel.root.querySelector('.marking-empty')?.textContent).toBe('Add text or a logo, then choose its band and exact position.');
    for (let count = 1; count <= 8; count += 1) {
      click(buttonNamed(panel.root, count % 2 ? 'Add text' : 'Add logo'));
      expect(panel.root.querySelectorAll('.marking-list > li')).toHaveLength(count);
      expect(panel.selectedTitle()).toBe(count % 2 ? 'BRIVEL' : `Logo ${count}`);
    }
    expect(buttonNamed(panel.root, 'Add text').disabled).toBe(true);
    expect(buttonNamed(panel.root, 'Add logo').disabled).toBe(true);
    click(buttonNamed(panel.root, 'Add text'));
    expect(panel.markings()).toHaveLength(8);
    expect(panel.held.updates.every(([key]) => key === 'markings')).toBe(true);
  });

  it.each([
    ['the selected marking', 1, 'First', ['a', 'c']],
    ['another marking', 2, 'Second', ['a', 'b']],
  ])('deleting %s', (_, deleted, selectedAfter, ids) => {
    const panel = showPanel({
      markings: [marking('a', { text: 'First' }), marking('b', { text: 'Second' }), marking('c', { text: 'Third' })],
    });
    panel.select(1);
    click(panel.root.querySelector(`[aria-label="Delete marking ${deleted + 1}"]`));
    expect(panel.markings().map((entry) => entry.id)).toEqual(ids);
    expect(panel.selectedTitle()).toBe(selectedAfter);
  });
});

describe('the marking editor', () => {
  it('on a design without seams shows the surface rows and no placement', () => {
    const panel = showPanel({ seamPattern: 'none', markings: [] });
    click(buttonNamed(panel.root, 'Add text'));
    expect(panel.markings()[0]).toMatchObject({ placement: 'surface', position: 62, latitude: 20 });
    expect(rowLabels(panel.editor()!)).toEqual([
      'Longitude',
      'Latitude',
      'Rotation',
      'Frame size',
      'Frame height',
      'Text size',
      'Engraving depth',
    ]);
    expect(rangeRow(panel.root, 'Longitude').hint).toBe('around ball');
    expect(() => segmentedAfter(panel.root, 'Placement')).toThrow();
  });

  it.each<[SeamPattern, number, string[], number]>([
    ['tennis', 0, [], 0],
    ['baseball', 0, [], 0],
    ['rugby', 0, [], 0],
    ['basketball', 0, ['Horizontal', 'Vertical', 'Curved'], 3],
    ['football', 0, ['1', '2', '3', '4', '5', '6'], 3],
    ['volleyball', 0, ['1', '2', '3', '4', '5', '6'], 3],
    ['custom', 4, ['Band 1', 'Band 2', 'Band 3', 'Band 4'], 4],
  ])('%s with %i custom bands offers the bands %o in %i columns', (seamPattern, bandCount, labels, columns) => {
    const customBands = Array.from({ length: bandCount }, (_, index) => ({
      id: `b${index}`,
      rotation: 0,
      tilt: 0,
      curveAngle: 0,
      curvature: 50,
    }));
    const panel = showPanel({ seamPattern, customBands, markings: [] });
    click(buttonNamed(panel.root, 'Add logo'));
    expect(panel.markings()[0]).toMatchObject({ placement: 'band', position: 50, latitude: 0 });
    expect(rowLabels(panel.editor()!)).toEqual(['Position on band', 'Logo size', 'Engraving depth']);
    expect(rangeRow(panel.root, 'Position on band').hint).toBe('along selected band');
    const picker = panel.root.querySelector<HTMLElement>('.marking-band-picker .segmented-control');
    if (labels.length === 0) {
      expect(picker).toBeNull();
      return;
    }
    expect(Array.from(picker!.querySelectorAll('button'), (button) => button.textContent)).toEqual(labels);
    expect(picker!.style.gridTemplateColumns).toBe(`repeat(${columns}, minmax(0, 1fr))`);
  });

  it.each([
    ['beyond the labels as the last band', 5],
    ['between two bands as the nearer one', 1.6],
  ])('shows a band index %s until one is chosen', (_, bandIndex) => {
    const panel = showPanel({ seamPattern: 'basketball', markings: [marking('a', { placement: 'band', bandIndex })] });
    const picker = () => panel.root.querySelector('.marking-band-picker .segmented-control')!;
    expect(picker().querySelector('.is-active')?.textContent).toBe('Curved');
    expect(panel.markings()[0]!.bandIndex).toBe(bandIndex);
    click(buttonNamed(picker(), 'Vertical'));
    expect(panel.markings()[0]!.bandIndex).toBe(1);
  });

  it.each([
    ['band at the front', { placement: 'band', position: 50, latitude: 0 }, 'surface', { placement: 'surface', position: 62, latitude: 20 }],
    ['band elsewhere', { placement: 'band', position: 51, latitude: 0 }, 'surface', { placement: 'surface' }],
    ['band at the front but raised', { placement: 'band', position: 50, latitude: 4 }, 'surface', { placement: 'surface' }],
    ['surface at the front', { placement: 'surface', position: 50, latitude: 0 }, 'band', { placement: 'band' }],
  ] as const)('placement of a %s', (_, fields, placement, change) => {
    expect(placementChange(fields, placement)).toEqual(change);
  });

  it('moves a front band marking onto the surface frame and keeps its place going back', () => {
    const panel = showPanel({ seamPattern: 'tennis', markings: [marking('a', { placement: 'band', position: 50, latitude: 0 })] });
    const placement = () => segmentedAfter(panel.root, 'Placement');
    click(buttonNamed(placement(), 'Surface frame'));
    expect(panel.markings()[0]).toMatchObject({ placement: 'surface', position: 62, latitude: 20 });
    expect(rowLabels(panel.editor()!)[0]).toBe('Longitude');
    click(buttonNamed(placement(), 'On band'));
    expect(panel.markings()[0]).toMatchObject({ placement: 'band', position: 62, latitude: 20 });
  });

  it('renames the size and height rows by type and operation', () => {
    const panel = showPanel({ markings: [marking('a', { type: 'logo', operation: 'raised' })] });
    expect(rowLabels(panel.editor()!).slice(-2)).toEqual(['Logo size', 'Relief height']);
    click(buttonNamed(segmentedAfter(panel.root, 'Operation'), 'Inset'));
    expect(panel.markings()[0]!.operation).toBe('engraved');
    expect(rowLabels(panel.editor()!).slice(-1)).toEqual(['Engraving depth']);
  });

  it('shows the text as typed, empties the outlines on typing and takes twelve characters', () => {
    const panel = showPanel({ markings: [marking('a', { text: 'Ace', vectorData: '[[1]]' })] });
    const input = panel.textInput()!;
    expect(input.value).toBe('Ace');
    expect(input.maxLength).toBe(12);
    expect(input.placeholder).toBe('BRIVEL');
    typeInto(input, 'Ace of spades');
    expect(panel.markings()[0]).toMatchObject({ text: 'Ace of spades', vectorData: '' });
    expect(panel.selectedTitle()).toBe('Ace of spades');
  });

  it('keeps every field but the type when the type changes, and empties outlines on a font change', () => {
    const panel = showPanel({ markings: [marking('a', { vectorData: '[[2]]', size: 40 })] });
    click(buttonNamed(segmentedAfter(panel.root, 'Type'), 'Logo'));
    expect(panel.markings()[0]).toEqual(marking('a', { type: 'logo', vectorData: '[[2]]', size: 40 }));
    expect(panel.root.querySelector('.logo-upload strong')?.textContent).toBe('Choose logo file');
    click(buttonNamed(segmentedAfter(panel.root, 'Type'), 'Text'));
    click(buttonNamed(segmentedAfter(panel.root, 'Font'), 'Technical'));
    expect(panel.markings()[0]).toMatchObject({ type: 'text', font: 'technical', vectorData: '' });
  });
});

describe('outlines of the selected text marking', () => {
  /** Outline requests as they are made, each settled by the test. */
  function outlineRequests() {
    const requests: Array<{ text: string; font: string; answer: Deferred<string> }> = [];
    buildText.mockImplementation((text, font) => {
      const answer = deferred<string>();
      requests.push({ text, font, answer });
      return answer.promise;
    });
    return requests;
  }

  it('builds the selected marking only and stores a result that differs', async () => {
    const requests = outlineRequests();
    const panel = showPanel({
      markings: [marking('a', { text: 'One', font: 'rounded' }), marking('b', { text: 'Two' }), marking('c', { type: 'logo' })],
    });
    await settle();
    expect(requests.map(({ text, font }) => [text, font])).toEqual([['One', 'rounded']]);
    await requests[0]!.answer.resolve('[[[0,0],[1,0],[0,1]]]');
    expect(panel.markings().map((entry) => entry.vectorData)).toEqual(['[[[0,0],[1,0],[0,1]]]', '', '']);
    // The stored result starts one more run, whose equal answer changes nothing.
    await settle();
    expect(requests).toHaveLength(2);
    const updates = panel.held.updates.length;
    await requests[1]!.answer.resolve('[[[0,0],[1,0],[0,1]]]');
    expect(panel.held.updates).toHaveLength(updates);

    panel.select(2);
    await settle();
    expect(requests).toHaveLength(2);
    panel.select(1);
    await settle();
    expect(requests.at(-1)).toMatchObject({ text: 'Two', font: 'modern' });
  });

  it('drops an answer for text that has changed meanwhile', async () => {
    const requests = outlineRequests();
    const panel = showPanel({ markings: [marking('a', { text: 'Old' })] });
    await settle();
    typeInto(panel.textInput(), 'New');
    await settle();
    expect(requests.map((request) => request.text)).toEqual(['Old', 'New']);
    await requests[0]!.answer.resolve('old outlines');
    expect(panel.markings()[0]!.vectorData).toBe('');
    await requests[1]!.answer.resolve('new outlines');
    expect(panel.markings()[0]).toMatchObject({ text: 'New', vectorData: 'new outlines' });
  });

  it('drops an answer that arrives after the panel is gone', async () => {
    const requests = outlineRequests();
    const panel = showPanel({ markings: [marking('a')] });
    await settle();
    panel.held.view.unmount();
    held = undefined;
    await requests[0]!.answer.resolve('late');
    expect(panel.held.updates).toEqual([]);
  });

  it('ignores a failed build and keeps the outline data', async () => {
    const requests = outlineRequests();
    const panel = showPanel({ markings: [marking('a', { vectorData: 'kept' })] });
    await settle();
    await requests[0]!.answer.reject(new Error('Could not load the selected font.'));
    expect(panel.markings()[0]!.vectorData).toBe('kept');
    expect(panel.notices).toEqual([]);
  });

  it('rebuilds the text outlines of a logo marking switched back to text', async () => {
    const requests = outlineRequests();
    const panel = showPanel({ markings: [marking('a', { type: 'logo', vectorData: 'logo outlines' })] });
    await settle();
    expect(requests).toHaveLength(0);
    click(buttonNamed(segmentedAfter(panel.root, 'Type'), 'Text'));
    await settle();
    await requests[0]!.answer.resolve('text outlines');
    expect(panel.markings()[0]!.vectorData).toBe('text outlines');
  });
});

describe('logo files', () => {
  const svgFile = (name = 'crest.svg', type = 'image/svg+xml') => new File(['<svg/>'], name, { type });
  const pngFile = (name = 'crest.png') => new File([new Uint8Array([137, 80, 78, 71])], name, { type: 'image/png' });

  it.each([
    ['an SVG by its media type', svgFile('crest', 'image/svg+xml'), 'svg'],
    ['an SVG by its name in capitals', svgFile('LOGO.SVG', ''), 'svg'],
    ['a PNG named like an SVG', new File(['png'], 'fake.svg', { type: 'image/png' }), 'svg'],
    ['a PNG', pngFile(), 'mask'],
    ['a JPEG', new File(['jpg'], 'photo.jpg', { type: 'image/jpeg' }), 'mask'],
  ])('reads %s', async (_, file, kind) => {
    buildSvg.mockResolvedValue('[[[0,0],[1,0],[0,1]]]');
    buildMask.mockResolvedValue({ mask: '0/1', name: file.name });
    const panel = showPanel({ markings: [marking('a', { type: 'logo', vectorData: 'old', logoMask: 'old' })] });
    chooseFile(panel.fileInput(), file);
    await settle();
    const fields =
      kind === 'svg'
        ? { vectorData: '[[[0,0],[1,0],[0,1]]]', logoMask: '', logoName: file.name }
        : { vectorData: '', logoMask: '0/1', logoName: file.name };
    expect(panel.markings()[0]).toMatchObject(fields);
    expect(panel.notices).toEqual([`Prepared “${file.name}” as printable geometry.`]);
    expect(panel.root.querySelector('.logo-upload strong')?.textContent).toBe(file.name);
  });

  it('writes into the marking selected at the choice, keeping edits made meanwhile', async () => {
    const answer = deferred<{ mask: string; name: string }>();
    buildMask.mockReturnValue(answer.promise);
    const panel = showPanel({
      markings: [marking('a', { type: 'logo' }), marking('b', { type: 'logo', logoName: 'other.png' })],
    });
    chooseFile(panel.fileInput(), pngFile('badge.png'));
    typeInto(rangeRow(panel.root, 'Logo size').box, '44');
    panel.select(1);
    await answer.resolve({ mask: '1/0', name: 'badge.png' });
    expect(panel.markings()).toEqual([
      marking('a', { type: 'logo', size: 44, logoMask: '1/0', logoName: 'badge.png' }),
      marking('b', { type: 'logo', logoName: 'other.png' }),
    ]);
  });

  it.each([
    ['an error', new Error('This SVG has no filled paths. Convert strokes to outlines and try again.'), 'This SVG has no filled paths. Convert strokes to outlines and try again.'],
    ['a thrown text', 'decoder gone', 'decoder gone'],
  ])('shows the message of %s and leaves the marking', async (_, failure, notice) => {
    buildSvg.mockRejectedValue(failure);
    const before = marking('a', { type: 'logo', vectorData: 'old', logoName: 'old.svg' });
    const panel = showPanel({ markings: [before] });
    chooseFile(panel.fileInput(), svgFile());
    await settle();
    expect(panel.markings()).toEqual([before]);
    expect(panel.notices).toEqual([notice]);
  });

  it('does nothing without a chosen file', async () => {
    const panel = showPanel({ markings: [marking('a', { type: 'logo' })] });
    chooseFile(panel.fileInput(), null);
    await settle();
    expect(buildSvg).not.toHaveBeenCalled();
    expect(buildMask).not.toHaveBeenCalled();
    expect(panel.held.updates).toEqual([]);
  });

  it('writes nothing and says nothing when the marking was deleted meanwhile', async () => {
    const answer = deferred<{ mask: string; name: string }>();
    buildMask.mockReturnValue(answer.promise);
    const panel = showPanel({ markings: [marking('a', { type: 'logo' }), marking('b', { type: 'logo' })] });
    chooseFile(panel.fileInput(), pngFile());
    click(panel.root.querySelector('[aria-label="Delete marking 1"]'));
    await answer.resolve({ mask: '1/1', name: 'crest.png' });
    expect(panel.markings()).toEqual([marking('b', { type: 'logo' })]);
    expect(panel.notices).toEqual([]);
  });

  it('drops a preparation that finishes after the panel is gone, even where the same ids are open again', async () => {
    const answer = deferred<{ mask: string; name: string }>();
    buildMask.mockReturnValue(answer.promise);
    const panel = showPanel({ markings: [marking('a', { type: 'logo' })] });
    chooseFile(panel.fileInput(), pngFile());
    panel.held.view.unmount();
    held = undefined;
    // A duplicated project, opened in a new panel, shares the marking's id.
    const again = showPanel({ markings: [marking('a', { type: 'logo' })] });
    await answer.resolve({ mask: '1/1', name: 'crest.png' });
    expect(panel.held.updates).toEqual([]);
    expect(again.markings()).toEqual([marking('a', { type: 'logo' })]);
    expect([...panel.notices, ...again.notices]).toEqual([]);
  });

  it('keeps the file input in the tab order and clears it after each choice', async () => {
    buildSvg.mockResolvedValue('[]');
    const panel = showPanel({ markings: [marking('a', { type: 'logo' })] });
    const input = panel.fileInput()!;
    expect(input.accept).toBe('image/png,image/jpeg,image/webp,image/svg+xml');
    expect(input.hidden).toBe(false);
    expect(input.tabIndex).toBe(0);
    expect(input.getAttribute('aria-hidden')).toBeNull();
    const cleared = vi.spyOn(input, 'value', 'set');
    chooseFile(input, svgFile());
    expect(cleared).toHaveBeenCalledWith('');
    chooseFile(input, svgFile());
    await settle();
    expect(buildSvg).toHaveBeenCalledTimes(2);
  });
});
