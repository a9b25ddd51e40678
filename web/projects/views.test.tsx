// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, typeInto, type Rendered } from '../controls/dom-testing';
import { applyTemplate, findTemplate, templateCatalog } from '../model/templates';
import { ProjectsDashboard, formatProjectDate } from './ProjectsDashboard';
import { SaveProjectDialog } from './SaveProjectDialog';
import { TemplatePicker, templateIcons } from './TemplatePicker';
import type { ProjectRecord } from './storage';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

const q = <T extends Element = HTMLElement>(selector: string) => view!.container.querySelector<T>(selector);
const all = <T extends Element = HTMLElement>(selector: string) => Array.from(view!.container.querySelectorAll<T>(selector));
const button = (name: string) => {
  const found = all<HTMLButtonElement>('button').find((b) => (b.getAttribute('aria-label') ?? b.textContent) === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
};

function project(id: string, name: string, template: string, extra: Partial<ProjectRecord> = {}): ProjectRecord {
  return {
    id,
    name,
    parameters: applyTemplate(findTemplate(template), '#123456'),
    createdAt: '2026-01-31T09:05:00.000Z',
    updatedAt: '2026-01-31T09:05:00.000Z',
    ...extra,
  };
}

describe('formatProjectDate', () => {
  it.each([
    ['en-US', /^Jan 31, 2026$/],
    ['en-GB', /^31 Jan 2026$/],
    ['de-DE', /^31\. Jan\.? 2026$/],
  ])('writes day, short month and year in the order of %s', (locale, pattern) => {
    // The user's default locale, pinned for the test.
    const RealFormat = Intl.DateTimeFormat;
    const spy = vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(function (_locales?: unknown, options?: Intl.DateTimeFormatOptions) {
      return new RealFormat(locale, options);
    } as unknown as typeof Intl.DateTimeFormat);
    try {
      expect(formatProjectDate('2026-01-31T12:00:00.000Z')).toMatch(pattern);
    } finally {
      spy.mockRestore();
    }
  });

  it.each([['not a date'], [''], ['2026-13-45T00:00:00.000Z'], [undefined], [12345], [null]])(
    'gives an empty text for %j instead of throwing',
    (stamp) => {
      expect(formatProjectDate(stamp)).toBe('');
    },
  );
});

describe('ProjectsDashboard', () => {
  const callbacks = () => ({ onCreate: vi.fn(), onOpen: vi.fn(), onDuplicate: vi.fn(), onDelete: vi.fn() });

  it('with no projects shows only the create card and the empty line', () => {
    const actions = callbacks();
    view = render(<ProjectsDashboard projects={[]} {...actions} />);
    expect(all('.dashboard-projects > *').map((e) => e.className)).toEqual(['new-design-card']);
    expect(q('.dashboard-empty')!.textContent).toBe('Saved projects will appear here.');
    expect(q('.dashboard-heading')!.textContent).toBe(
      'Your workspaceProjectsContinue a saved design or start a new printable model.Design new',
    );
    click(q('.design-new-button'));
    click(q('.new-design-card'));
    expect(actions.onCreate).toHaveBeenCalledTimes(2);
  });

  it('shows one card per project in list order, with template names and dates', () => {
    const list = [
      project('b', 'Stand for Ball', 'stand'),
      project('a', 'Ball', 'tennis', { thumbnail: 'data:image/webp;base64,AAAA' }),
      project('c', 'Mystery', 'no-such-template', { updatedAt: 'yesterday' }),
    ];
    view = render(<ProjectsDashboard projects={list} {...callbacks()} />);
    expect(q('.dashboard-empty')).toBeNull();
    expect(all('.dashboard-card-body > div:first-child').map((e) => e.textContent)).toEqual([
      'Stand for Ball Ball stand',
      'Ball Tennis',
      'Mystery Full creativity',
    ]);
    const dates = all('.dashboard-card-body > small').map((e) => e.textContent);
    expect(dates[0]).toBe(formatProjectDate('2026-01-31T09:05:00.000Z'));
    expect(dates[0]).not.toBe('');
    expect(dates[2]).toBe('');
  });

  it('draws an orb in the ball colour without a thumbnail and the image with one', () => {
    const stand = project('s', 'Stand', 'stand');
    const ball = project('t', 'Ball', 'tennis', { thumbnail: 'data:image/webp;base64,AAAA' });
    view = render(<ProjectsDashboard projects={[stand, ball]} {...callbacks()} />);
    const [first, second] = all<HTMLButtonElement>('.dashboard-preview');
    expect(first.style.getPropertyValue('--ball-color')).toBe(stand.parameters.ballColor);
    const orb = first.querySelector('.project-orb')!;
    expect(orb.className).toBe(`project-orb design-stand pattern-${stand.parameters.pattern} seam-${stand.parameters.seamPattern}`);
    expect(orb.innerHTML).toBe('<i></i>');
    const image = second.querySelector('img')!;
    expect(image.getAttribute('src')).toBe(ball.thumbnail);
    expect(image.getAttribute('alt')).toBe('');
    expect(second.querySelector('.project-orb')).toBeNull();
  });

  it('names every action after its project and calls back with the project or its id', () => {
    const actions = callbacks();
    const ball = project('p-1', 'Ball', 'tennis', { thumbnail: 'data:image/webp;base64,AAAA' });
    view = render(<ProjectsDashboard projects={[ball]} {...actions} />);
    const preview = q('.dashboard-preview')!;
    expect(preview.getAttribute('aria-label')).toBe('Open Ball');
    click(preview);
    click(button('Open design'));
    click(button('Duplicate Ball'));
    click(button('Delete Ball'));
    expect(actions.onOpen.mock.calls).toEqual([[ball], [ball]]);
    expect(actions.onDuplicate.mock.calls).toEqual([[ball]]);
    expect(actions.onDelete.mock.calls).toEqual([['p-1']]);
    expect(button('Duplicate Ball').title).toBe('Duplicate');
    expect(button('Delete Ball').title).toBe('Delete');
  });
});

describe('TemplatePicker', () => {
  it('shows the twelve templates in catalogue order and opens the chosen one', () => {
    const onSelect = vi.fn();
    const onBack = vi.fn();
    view = render(<TemplatePicker onBack={onBack} onSelect={onSelect} />);
    const cards = all<HTMLButtonElement>('.template-grid > button');
    expect(cards.map((card) => card.querySelector('strong')!.textContent)).toEqual(templateCatalog.map((t) => t.name));
    expect(cards.map((card) => card.querySelector('.template-ball')!.className)).toEqual(
      templateCatalog.map((t) => `template-ball template-${t.id}`),
    );
    expect(cards[11].textContent).toBe(
      'Display accessoryBall standCreate a fitted display stand with an editable front label.',
    );
    expect(cards[3].style.getPropertyValue('--template-color')).toBe(templateCatalog[3].color);
    click(cards[7]);
    expect(onSelect).toHaveBeenCalledWith(templateCatalog[7]);
    click(q('.back-link'));
    expect(onBack).toHaveBeenCalledOnce();
  });

  it.each([
    ['basketball', 'volleyball'],
    ['baseball', 'golf'],
    ['tennis', 'rugby'],
  ] as const)('gives %s and %s the same glyph', (a, b) => {
    expect(templateIcons[a]).toBe(templateIcons[b]);
    view = render(<TemplatePicker onBack={vi.fn()} onSelect={vi.fn()} />);
    const glyph = (id: string) => q(`.template-${id} svg`)!.getAttribute('class');
    expect(glyph(a)).toBe(glyph(b));
  });
});

describe('SaveProjectDialog', () => {
  function dialog(initialName: string) {
    const onSave = vi.fn();
    const onCancel = vi.fn();
    view = render(<SaveProjectDialog initialName={initialName} onSave={onSave} onCancel={onCancel} />);
    return { onSave, onCancel, input: q<HTMLInputElement>('input')!, save: q<HTMLButtonElement>('.dialog-save-button')! };
  }

  it('is a modal dialog labelled by its heading, its name field focused and limited to 64 characters', () => {
    const { input } = dialog('Untitled tennis ball');
    const form = q('form')!;
    expect(form.getAttribute('role')).toBe('dialog');
    expect(form.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(form.getAttribute('aria-labelledby')!)!.textContent).toBe('Save project');
    expect(document.activeElement).toBe(input);
    expect(input.value).toBe('Untitled tennis ball');
    expect(input.maxLength).toBe(64);
    expect(input.placeholder).toBe('My airless ball');
  });

  it.each([
    ['', true],
    ['   ', true],
    ['  Ball  ', false],
  ])('with the name %j the save button is disabled: %s', (name, disabled) => {
    const { input, save, onSave } = dialog('Ball');
    typeInto(input, name);
    expect(save.disabled).toBe(disabled);
    q('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
    expect(onSave.mock.calls).toEqual(disabled ? [] : [[name]]);
  });

  it('submits the name as typed, stops the page from handling the form, and cancels', () => {
    const { input, onSave, onCancel } = dialog('Ball');
    typeInto(input, ' Match ball ');
    const submit = new Event('submit', { bubbles: true, cancelable: true });
    q('form')!.dispatchEvent(submit);
    expect(submit.defaultPrevented).toBe(true);
    expect(onSave).toHaveBeenCalledWith(' Match ball ');
    click(button('Cancel saving'));
    expect(onCancel).toHaveBeenCalledOnce();
  });

  it('takes a new offered name, but keeps typing while the offer stays the same', () => {
    const onSave = vi.fn();
    view = render(<SaveProjectDialog initialName="One" onSave={onSave} onCancel={vi.fn()} />);
    const input = q<HTMLInputElement>('input')!;
    typeInto(input, 'Typed');
    view.rerender(<SaveProjectDialog initialName="One" onSave={onSave} onCancel={vi.fn()} />);
    expect(input.value).toBe('Typed');
    view.rerender(<SaveProjectDialog initialName="Two" onSave={onSave} onCancel={vi.fn()} />);
    expect(input.value).toBe('Two');
  });
});
