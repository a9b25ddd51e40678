// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { click, render, typeInto, type Rendered } from '../controls/dom-testing';
import type { CustomBand } from '../model/markings';
import { appendCustomBand, bandSubtitle, CustomBandEditor } from './CustomBandEditor';
import { rangeRow, rowLabels } from './panel-harness';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

function band(id: string, fields: Partial<CustomBand> = {}): CustomBand {
  return { id, rotation: 0, tilt: 0, curveAngle: 0, curvature: 50, ...fields };
}

/** The editor on a list held in state, as the control panel holds `customBands`. */
function renderEditor(initial: CustomBand[]) {
  const held = { bands: initial, notices: [] as string[] };
  function Holder() {
    const [bands, setBands] = useState(initial);
    held.bands = bands;
    return <CustomBandEditor bands={bands} onChange={setBands} onNotice={(text) => held.notices.push(text)} />;
  }
  view = render(<Holder />);
  const root = view.container;
  return {
    held,
    root,
    rows: () => Array.from(root.querySelectorAll('.custom-band-list > li')),
    titles: () => Array.from(root.querySelectorAll('.custom-band-select strong'), (e) => e.textContent),
    subtitles: () => Array.from(root.querySelectorAll('.custom-band-select small'), (e) => e.textContent),
    selectedTitle: () => root.querySelector('.custom-band-list > .is-selected strong')?.textContent ?? null,
    add: () => click(root.querySelector('.custom-band-add')),
  };
}

describe('band subtitle', () => {
  it.each([
    [{ curvature: 0, rotation: 0 }, 'Straight · 0° rotation'],
    [{ curvature: 50, rotation: 0 }, '50% curve · 0° rotation'],
    [{ curvature: 50, rotation: -180 }, '50% curve · -180° rotation'],
    [{ curvature: 49.5, rotation: -2.5 }, '50% curve · -2° rotation'],
    [{ curvature: 0.4, rotation: 12.5 }, '0% curve · 13° rotation'],
    [{ curvature: 100, rotation: -0.4 }, '100% curve · 0° rotation'],
  ])('%o reads %s', (fields, text) => {
    expect(bandSubtitle(fields)).toBe(text);
  });
});

describe('adding bands', () => {
  it('appends staggered bands and refuses a ninth with its notice', () => {
    let bands: CustomBand[] = [];
    for (let index = 0; index < 8; index += 1) {
      const outcome = appendCustomBand(bands);
      if ('notice' in outcome) throw new Error('refused too early');
      expect(outcome.bands.at(-1)).toBe(outcome.added);
      bands = outcome.bands;
    }
    expect(bands.map((entry) => entry.rotation)).toEqual([0, 45, 90, 135, -180, -135, -90, -45]);
    expect(appendCustomBand(bands)).toEqual({ notice: 'A design can contain up to 8 custom bands.' });
  });

  it('selects each new band, names it by its place and disables the button at eight', () => {
    const editor = renderEditor([]);
    expect(editor.root.querySelector('.marking-empty')?.textContent).toBe('Add a band, then set its direction and curvature.');
    expect(editor.root.querySelector('.custom-band-editor')).toBeNull();
    for (let count = 1; count <= 8; count += 1) {
      editor.add();
      expect(editor.selectedTitle()).toBe(`Band ${count}`);
    }
    expect(editor.titles()).toEqual(['Band 1', 'Band 2', 'Band 3', 'Band 4', 'Band 5', 'Band 6', 'Band 7', 'Band 8']);
    expect(editor.subtitles()[0]).toBe('50% curve · 0° rotation');
    expect(editor.subtitles()[4]).toBe('50% curve · -180° rotation');
    expect(editor.root.querySelector<HTMLButtonElement>('.custom-band-add')!.disabled).toBe(true);
    editor.add();
    expect(editor.held.bands).toHaveLength(8);
    expect(editor.root.querySelector('.marking-empty')).toBeNull();
    // The rows are the list's own children, as the stylesheet lays them out.
    expect(editor.rows()).toHaveLength(8);
  });
});

describe('selection and deletion', () => {
  const three = () => [band('a', { rotation: 10 }), band('b', { rotation: 20 }), band('c', { rotation: 30 })];

  it('starts on the first band and edits only the selected one', () => {
    const editor = renderEditor(three());
    expect(editor.selectedTitle()).toBe('Band 1');
    expect(rowLabels(editor.root.querySelector('.custom-band-editor')!)).toEqual([
      'Rotation',
      'Tilt',
      'Curve angle',
      'Band curvature',
    ]);
    click(editor.root.querySelectorAll('.custom-band-select')[1]!);
    typeInto(rangeRow(editor.root, 'Tilt').box, '-40');
    typeInto(rangeRow(editor.root, 'Curve angle').box, '120');
    expect(editor.held.bands).toEqual([band('a', { rotation: 10 }), band('b', { rotation: 20, tilt: -40, curveAngle: 120 }), band('c', { rotation: 30 })]);
  });

  it.each([
    ['the selected band', 1, 'Band 1', ['a', 'c']],
    ['another band', 2, 'Band 2', ['a', 'b']],
    ['the first band while another is selected', 0, 'Band 1', ['b', 'c']],
  ])('deleting %s', (_, deleted, selectedAfter, ids) => {
    const editor = renderEditor(three());
    click(editor.root.querySelectorAll('.custom-band-select')[1]!);
    click(editor.root.querySelector(`[aria-label="Delete custom band ${deleted + 1}"]`));
    expect(editor.held.bands.map((entry) => entry.id)).toEqual(ids);
    expect(editor.selectedTitle()).toBe(selectedAfter);
  });

  it('falls back to the first band when the selected one is replaced from outside', () => {
    const onChange = vi.fn();
    const bands = three();
    view = render(<CustomBandEditor bands={bands} onChange={onChange} onNotice={() => undefined} />);
    click(view.container.querySelectorAll('.custom-band-select')[2]!);
    view.rerender(<CustomBandEditor bands={[band('x'), bands[1]!]} onChange={onChange} onNotice={() => undefined} />);
    expect(view.container.querySelector('.custom-band-list > .is-selected strong')?.textContent).toBe('Band 1');
    expect(onChange).not.toHaveBeenCalled();
  });

  it('names a straight band in the curvature hint', () => {
    const editor = renderEditor([band('a', { curvature: 0 })]);
    expect(rangeRow(editor.root, 'Band curvature').hint).toBe('straight band');
    expect(editor.subtitles()).toEqual(['Straight · 0° rotation']);
    typeInto(rangeRow(editor.root, 'Band curvature').box, '35');
    expect(rangeRow(editor.root, 'Band curvature').hint).toBe('shape');
  });
});
