// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blur, click, focus, render, typeInto, type Rendered } from './dom-testing';
import { HelpTooltip } from './HelpTooltip';
import { RangeField, rangeProgress, sliderValue } from './RangeField';
import { SegmentedControl } from './SegmentedControl';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

const shapes = [
  { value: 'circle', label: 'Circle' },
  { value: 'square', label: 'Square' },
  { value: 'octagon', label: 'Octagon', disabled: true },
];

describe('SegmentedControl', () => {
  const buttons = () => Array.from(view!.container.querySelectorAll('button'));

  it('marks only the option equal to the value, in option order, with one column each by default', () => {
    view = render(<SegmentedControl value="square" options={shapes} onChange={() => {}} />);
    expect(buttons().map((b) => b.textContent)).toEqual(['Circle', 'Square', 'Octagon']);
    expect(buttons().map((b) => b.classList.contains('is-active'))).toEqual([false, true, false]);
    expect(buttons().every((b) => b.type === 'button')).toBe(true);
    const grid = view.container.querySelector<HTMLElement>('.segmented-control')!;
    expect(grid.style.gridTemplateColumns).toBe('repeat(3, minmax(0, 1fr))');
  });

  it('is a group named by the label it is given', () => {
    view = render(<SegmentedControl label="Base" value="circle" options={shapes} onChange={() => {}} />);
    const group = view.container.querySelector('.segmented-control')!;
    expect([group.getAttribute('role'), group.getAttribute('aria-label')]).toEqual(['group', 'Base']);
  });

  it('takes a given column count', () => {
    view = render(<SegmentedControl value="circle" options={shapes} columns={2} onChange={() => {}} />);
    expect(view.container.querySelector<HTMLElement>('.segmented-control')!.style.gridTemplateColumns).toBe(
      'repeat(2, minmax(0, 1fr))',
    );
  });

  it('shows no active option when the value matches none', () => {
    view = render(<SegmentedControl value="hexagon" options={shapes} onChange={() => {}} />);
    expect(view.container.querySelectorAll('.is-active')).toHaveLength(0);
  });

  it('reports clicks, the active option again too, but not on a disabled option', () => {
    const onChange = vi.fn();
    view = render(<SegmentedControl value="circle" options={shapes} onChange={onChange} />);
    click(buttons()[0]);
    click(buttons()[1]);
    click(buttons()[2]);
    expect(buttons()[2].disabled).toBe(true);
    expect(onChange.mock.calls).toEqual([['circle'], ['square']]);
  });

  it('puts the icon before the label', () => {
    view = render(
      <SegmentedControl value="a" options={[{ value: 'a', label: 'Alpha', icon: <svg data-icon="a" /> }]} onChange={() => {}} />,
    );
    const button = buttons()[0];
    expect(button.firstElementChild?.getAttribute('data-icon')).toBe('a');
    expect(button.lastElementChild?.tagName).toBe('SPAN');
  });
});

describe('rangeProgress', () => {
  it.each([
    [20, 20, 240, 0],
    [240, 20, 240, 100],
    [130, 20, 240, 50],
    [300, 20, 240, (280 / 220) * 100],
    [0, 20, 240, (-20 / 220) * 100],
    [5, 5, 5, 0],
    [9, 5, 5, 0],
  ])('value %s in %s..%s is %s %%', (value, min, max, progress) => {
    expect(rangeProgress(value, min, max)).toBeCloseTo(progress, 10);
  });
});

describe('sliderValue', () => {
  it.each([
    // value, min, max, step, where the slider shows it
    [29.21034, 6, 29.21034, 1, 29], // the octagon's label, held at a limit off the step
    [24.6, 6, 24.6, 1, 24], // nearer the step past the end than the one before it
    [4.8, 1, 4.8, 0.5, 4.5],
    [8.4, 2.5, 8, 0.5, 8], // past the end
    [0.5, 1, 20, 0.5, 1], // below the start
    [3.25, 1, 20, 0.5, 3.5], // halfway: the greater
    [7.1, 0.2, 8, 0.1, 7.1], // on a tenth step, no binary noise
    [5, 5, 5, 0.5, 5],
  ])('%s in %s..%s by %s shows %s', (value, min, max, step, shown) => {
    expect(sliderValue(value, min, max, step)).toBe(shown);
  });
});

describe('RangeField', () => {
  const numberBox = () => view!.container.querySelector<HTMLInputElement>('input[type="number"]');
  const slider = () => view!.container.querySelector<HTMLInputElement>('input[type="range"]')!;

  function field(value: number, onChange = vi.fn(), extra: Partial<Parameters<typeof RangeField>[0]> = {}) {
    return <RangeField label="Diameter" value={value} min={20} max={240} step={1} unit="mm" onChange={onChange} {...extra} />;
  }

  it('lays out the label, hint, number box, unit and slider', () => {
    view = render(field(72, vi.fn(), { hint: 'radial' }));
    const label = view.container.querySelector('label.range-field')!;
    expect(label.querySelector('.field-heading small')?.textContent).toBe('radial');
    expect(numberBox()).toMatchObject({ min: '20', max: '240', step: '1', value: '72' });
    expect(label.querySelector('.number-entry > span')?.textContent).toBe('mm');
    expect(slider().className).toBe('range-input');
    expect(slider().style.getPropertyValue('--range-progress')).toBe(`${(52 / 220) * 100}%`);
  });

  it('names the slider and the number box after the field alone, not its hint or unit', () => {
    view = render(field(72, vi.fn(), { hint: 'radial' }));
    expect(slider().getAttribute('aria-label')).toBe('Diameter');
    expect(numberBox()!.getAttribute('aria-label')).toBe('Diameter');
    expect(slider().hasAttribute('aria-valuetext')).toBe(false);
  });

  it('shows 0 % progress instead of NaN when min equals max', () => {
    view = render(<RangeField label="Hole" value={3} min={3} max={3} step={0.5} onChange={() => {}} />);
    expect(slider().style.getPropertyValue('--range-progress')).toBe('0%');
  });

  it('hands on typed numbers unclamped and unrounded, and an empty box as 0', () => {
    const onChange = vi.fn();
    view = render(field(72, onChange));
    focus(numberBox());
    typeInto(numberBox(), '500');
    typeInto(numberBox(), '3.33');
    typeInto(numberBox(), '');
    expect(onChange.mock.calls).toEqual([[500], [3.33], [0]]);
  });

  it('keeps the typed text while focused and shows the caller value again on blur', () => {
    const onChange = vi.fn();
    view = render(field(72, onChange));
    focus(numberBox());
    typeInto(numberBox(), '');
    view.rerender(field(0, onChange));
    expect(numberBox()!.value).toBe('');
    typeInto(numberBox(), '-5');
    view.rerender(field(-5, onChange));
    expect(numberBox()!.value).toBe('-5');
    expect(onChange).toHaveBeenLastCalledWith(-5);
    typeInto(numberBox(), '');
    view.rerender(field(0, onChange));
    blur(numberBox());
    expect(numberBox()!.value).toBe('0');
  });

  it('shows a built value on the slider’s step in both inputs, a stored one in the box as given', () => {
    const stepped = (builtValue: boolean) => (
      <RangeField label="Text size" value={29.21034} min={6} max={29.21034} step={1} builtValue={builtValue} onChange={() => {}} />
    );
    view = render(stepped(true));
    expect([numberBox()!.value, slider().value]).toEqual(['29', '29']);
    view.rerender(stepped(false));
    expect(numberBox()!.value).toBe('29.21034');
  });

  it('follows the caller while the box is not focused', () => {
    view = render(field(72));
    view.rerender(field(80));
    expect(numberBox()!.value).toBe('80');
  });

  it('reports slider moves as numbers', () => {
    const onChange = vi.fn();
    view = render(field(72, onChange));
    typeInto(slider(), '90');
    expect(onChange).toHaveBeenCalledWith(90);
  });

  it('shows a read-only value instead of the box, and only the slider changes it', () => {
    const onChange = vi.fn();
    view = render(field(1.52, onChange, { displayValue: '1:1.52', min: 1.2, max: 1.8, step: 0.01, unit: undefined }));
    expect(numberBox()).toBeNull();
    expect(view.container.querySelector('.number-entry strong')?.textContent).toBe('1:1.52');
    // The slider announces the value shown, not its raw step.
    expect(slider().getAttribute('aria-valuetext')).toBe('1:1.52');
    typeInto(slider(), '1.6');
    expect(onChange).toHaveBeenCalledWith(1.6);
  });
});

describe('HelpTooltip', () => {
  it('names its button after the label and carries the card with title and content', () => {
    view = render(
      <HelpTooltip label="Structure">
        <p>
          <strong>Solid</strong> creates a completely filled ball.
        </p>
      </HelpTooltip>,
    );
    const root = view.container.querySelector('.help-tooltip')!;
    const button = root.querySelector('button')!;
    expect(button.getAttribute('aria-label')).toBe('Help: Structure');
    expect(button.type).toBe('button');
    const card = root.querySelector('.tooltip-card')!;
    expect(card.getAttribute('role')).toBe('tooltip');
    expect(card.firstElementChild?.outerHTML).toBe('<strong>Structure</strong>');
    expect(card.querySelector('p')?.textContent).toBe('Solid creates a completely filled ball.');
    expect(button.getAttribute('aria-describedby')).toBe(card.id);
  });
});
