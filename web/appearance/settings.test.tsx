// @vitest-environment jsdom
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { click, render, typeInto, type Rendered } from '../controls/dom-testing';
import { defaultTheme, type ThemeRecord } from '../projects/storage';
import { AppearancePanel } from './AppearancePanel';
import { ColorField } from './ColorField';
import { SettingsDialog } from './SettingsDialog';
import { themePresets } from './theme';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

const q = <T extends Element = HTMLElement>(selector: string) => view!.container.querySelector<T>(selector);
const all = <T extends Element = HTMLElement>(selector: string) => Array.from(view!.container.querySelectorAll<T>(selector));
const presetButtons = () => all<HTMLButtonElement>('.theme-presets > button');
const colorInput = (label: string) => q<HTMLInputElement>(`input[type="color"][aria-label="${label}"]`);

describe('AppearancePanel', () => {
  function panel(appearance: ThemeRecord, onChange = vi.fn()) {
    view = render(<AppearancePanel appearance={appearance} onChange={onChange} />);
    return onChange;
  }

  it('shows its texts, the three presets and the five colours in order', () => {
    panel(defaultTheme);
    expect(q('.drawer-heading')!.textContent).toBe('AppearanceCustomize Brivel');
    expect(all('.drawer-label').map((e) => e.textContent)).toEqual(['Theme presets', 'Custom colors']);
    expect(presetButtons().map((b) => b.textContent)).toEqual(['AaLight', 'AaWarm gray', 'AaDark']);
    expect(all('.color-field').map((e) => e.firstElementChild!.textContent)).toEqual([
      'Interface',
      'Primary text',
      'Muted text',
      'Interface accent',
      'Default ball',
    ]);
    expect(all('.color-field code').map((e) => e.textContent)).toEqual(['#F4F5F2', '#1C211B', '#72786F', '#789A4A', '#7FA84F']);
    expect(q('.reset-theme')!.textContent).toBe('Restore default');
  });

  it('paints each preset swatch in its own colours', () => {
    panel(defaultTheme);
    const swatch = presetButtons()[2].querySelector<HTMLElement>('.theme-swatch')!;
    expect(swatch.style.background).toBe('rgb(32, 34, 31)');
    expect(swatch.style.color).toBe('rgb(241, 242, 237)');
  });

  it.each([
    ['the default record', defaultTheme, [true, false, false]],
    ['an upper-case Light interface', { ...defaultTheme, interfaceColor: '#F4F5F2' }, [false, false, false]],
  ])('selects presets for %s', (_, record, selected) => {
    panel(record);
    expect(presetButtons().map((b) => b.classList.contains('is-selected'))).toEqual(selected);
    expect(presetButtons().map((b) => b.querySelector('svg') !== null)).toEqual(selected);
  });

  it('hands over the current record with the preset applied, accent and ball colour kept', () => {
    const custom = { ...defaultTheme, accentColor: '#ff8800', defaultBallColor: '#123456' };
    const onChange = panel(custom);
    click(presetButtons()[2]);
    expect(onChange).toHaveBeenCalledWith({ ...custom, ...themePresets[2].values });
  });

  it('hands over the record with one colour replaced per colour report', () => {
    const onChange = panel(defaultTheme);
    typeInto(colorInput('Muted text'), '#112233');
    typeInto(colorInput('Muted text'), '#112244');
    expect(onChange.mock.calls).toEqual([
      [{ ...defaultTheme, mutedTextColor: '#112233' }],
      [{ ...defaultTheme, mutedTextColor: '#112244' }],
    ]);
  });

  it('restores all five defaults', () => {
    const onChange = panel({ ...defaultTheme, ...themePresets[2].values, accentColor: '#ffffff', defaultBallColor: '#000000' });
    click(q('.reset-theme'));
    expect(onChange).toHaveBeenCalledWith(defaultTheme);
  });

  it('shows a hand-changed Warm gray as no preset once the shell takes the change over', () => {
    function Shell() {
      const [appearance, setAppearance] = useState<ThemeRecord>({ ...defaultTheme, ...themePresets[1].values });
      return <AppearancePanel appearance={appearance} onChange={setAppearance} />;
    }
    view = render(<Shell />);
    expect(presetButtons().map((b) => b.classList.contains('is-selected'))).toEqual([false, true, false]);
    typeInto(colorInput('Muted text'), '#000000');
    expect(presetButtons().some((b) => b.classList.contains('is-selected'))).toBe(false);
    expect(q('.color-field:nth-child(4) code')?.textContent).toBe('#000000');
  });
});

describe('ColorField', () => {
  it('names the input after its label and shows the code in upper case', () => {
    view = render(<ColorField label="Interface accent" value="#789a4a" onChange={() => {}} />);
    expect(colorInput('Interface accent')!.value).toBe('#789a4a');
    expect(q('.color-value code')!.textContent).toBe('#789A4A');
  });
});

describe('SettingsDialog', () => {
  function Host({ onClose = () => {} }: { onClose?: () => void }) {
    const [open, setOpen] = useState(false);
    const [appearance, setAppearance] = useState(defaultTheme);
    return (
      <div className="app-shell">
        <button type="button" id="opener" onClick={() => setOpen(true)}>
          Settings
        </button>
        {open && (
          <SettingsDialog
            appearance={appearance}
            onAppearanceChange={setAppearance}
            onClose={() => {
              onClose();
              setOpen(false);
            }}
          />
        )}
      </div>
    );
  }

  const dialog = () => q('[role="dialog"]');
  const pressTab = (shiftKey = false) => {
    const target = document.activeElement as HTMLElement;
    const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
    act(() => {
      target.dispatchEvent(event);
    });
    return event.defaultPrevented;
  };

  function open() {
    view = render(<Host />);
    const opener = q<HTMLButtonElement>('#opener')!;
    act(() => opener.focus());
    click(opener);
    return opener;
  }

  it('is a labelled modal dialog over a presentation backdrop, opened on Appearance', () => {
    open();
    const backdrop = q('.settings-backdrop')!;
    expect(backdrop.getAttribute('role')).toBe('presentation');
    expect(dialog()!.className).toBe('settings-panel');
    expect(dialog()!.getAttribute('aria-modal')).toBe('true');
    expect(dialog()!.getAttribute('aria-labelledby')).toBe('settings-title');
    expect(document.getElementById('settings-title')!.textContent).toBe('Settings');
    expect(q('.settings-header span')!.textContent).toBe('Brivel');
    expect(q('nav')!.getAttribute('aria-label')).toBe('Settings sections');
    expect(all('nav button.is-active').map((b) => b.textContent)).toEqual(['Appearance']);
    expect(q('.appearance-panel.is-embedded')).not.toBeNull();
  });

  it('closes only by its close button, and nothing else', () => {
    const onClose = vi.fn();
    view = render(<Host onClose={onClose} />);
    click(q('#opener'));
    click(q('.settings-backdrop'));
    act(() => {
      dialog()!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(dialog()).not.toBeNull();
    click(q('[aria-label="Close settings"]'));
    expect(onClose).toHaveBeenCalledOnce();
    expect(dialog()).toBeNull();
  });

  it('takes the focus when it opens and gives it back to the opener when it closes', () => {
    const opener = open();
    expect(dialog()!.contains(document.activeElement)).toBe(true);
    click(q('[aria-label="Close settings"]'));
    expect(document.activeElement).toBe(opener);
  });

  it('keeps Tab and Shift+Tab inside', () => {
    open();
    const close = q<HTMLButtonElement>('[aria-label="Close settings"]')!;
    const reset = q<HTMLButtonElement>('.reset-theme')!;
    // jsdom lays nothing out, so every element counts as hidden; give the two ends a box.
    for (const element of dialog()!.querySelectorAll<HTMLElement>('button, input')) {
      element.getClientRects = () => [new DOMRect(0, 0, 10, 10)] as unknown as DOMRectList;
    }
    act(() => reset.focus());
    expect(pressTab()).toBe(true);
    expect(document.activeElement).toBe(close);
    expect(pressTab(true)).toBe(true);
    expect(document.activeElement).toBe(reset);
  });

  it('brings focus back when something outside takes it', () => {
    open();
    act(() => q<HTMLButtonElement>('#opener')!.focus());
    expect(dialog()!.contains(document.activeElement)).toBe(true);
  });
});
