// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultTheme, type ThemeRecord } from '../projects/storage';
import {
  accentSurfaceColor,
  accentTextColor,
  applyThemePreset,
  contrastRatio,
  matchesThemePreset,
  storeTheme,
  themePresets,
  themeStyle,
} from './theme';

const preset = (name: string) => themePresets.find((p) => p.name === name)!.values;
const theme = (changes: Partial<ThemeRecord> = {}): ThemeRecord => ({ ...defaultTheme, ...changes });

describe('accentTextColor', () => {
  it.each([
    ['#789a4a', '#ffffff'], // the default accent carries white (3.2:1)
    ['#ffffff', '#171a15'],
    ['#FFFFFF', '#171a15'],
    ['#fff', '#171a15'], // three digits: white, not white on white
    ['#FFF8', '#171a15'], // four digits: half-transparent white over the light interface
    ['#000000', '#ffffff'],
    ['#204080', '#ffffff'],
    ['#b0b0b0', '#171a15'],
    ['#949494', '#171a15'], // brightness 0.5804, just above the limit
    ['#939393', '#ffffff'], // 0.5765: white at 3.1:1
    ['#01fb02', '#171a15'], // brightness 0.58 would give white at 1.4:1
    ['#ff0000', '#ffffff'],
    ['#ffffff00', '#171a15'], // transparent: the light interface shows through
    ['', '#ffffff'], // nothing a stylesheet can draw: the default accent is drawn instead
    ['junk', '#ffffff'],
    ['ffffff', '#ffffff'],
    ['#zzffff', '#ffffff'],
  ])('%s carries %s', (accent, text) => {
    expect(accentTextColor(accent)).toBe(text);
  });

  it('gives at least 3:1 for every colour', () => {
    for (let value = 0; value < 0x1000000; value += 0x10307) {
      const accent = `#${value.toString(16).padStart(6, '0')}`;
      expect(contrastRatio(accent, accentTextColor(accent)), accent).toBeGreaterThanOrEqual(3);
    }
  });

  it('reads a see-through accent over the interface behind it', () => {
    expect(accentTextColor('#ffffff00', '#20221f')).toBe('#ffffff');
    expect(accentSurfaceColor('#ffffff80', '#000000')).toBe('#808080');
  });

  it('draws the default accent, with its text, in place of one no stylesheet can draw', () => {
    expect(themeStyle(theme({ accentColor: 'not a colour' }))).toMatchObject({
      '--accent': defaultTheme.accentColor,
      '--accent-text': '#ffffff',
    });
    expect(themeStyle(theme({ accentColor: '#fff' }))).toMatchObject({ '--accent': '#fff', '--accent-text': '#171a15' });
  });
});

describe('theme presets', () => {
  it('lists Light, Warm gray and Dark, Light being the default colours', () => {
    expect(themePresets.map((p) => p.name)).toEqual(['Light', 'Warm gray', 'Dark']);
    expect(matchesThemePreset(defaultTheme, preset('Light'))).toBe(true);
  });

  it('applies only the three colours of a preset', () => {
    const custom = theme({ accentColor: '#ff8800', defaultBallColor: '#123456' });
    const dark = applyThemePreset(custom, preset('Dark'));
    expect(dark).toEqual({
      interfaceColor: '#20221f',
      textColor: '#f1f2ed',
      mutedTextColor: '#a4aaa0',
      accentColor: '#ff8800',
      defaultBallColor: '#123456',
    });
    expect(custom.interfaceColor).toBe(defaultTheme.interfaceColor);
    expect(themePresets.map((p) => matchesThemePreset(dark, p.values))).toEqual([false, false, true]);
  });

  it.each([
    ['the Warm gray colours', theme(preset('Warm gray')), [false, true, false]],
    ['Warm gray with its muted text changed', theme({ ...preset('Warm gray'), mutedTextColor: '#77736c' }), [false, false, false]],
    ['Light written in upper case', theme({ interfaceColor: '#F4F5F2' }), [false, false, false]],
    ['Light with another accent and ball', theme({ accentColor: '#000000', defaultBallColor: '#ffffff' }), [true, false, false]],
    ['Dark colours with Light text', theme({ ...preset('Dark'), textColor: '#1c211b' }), [false, false, false]],
  ])('%s', (_, record, selected) => {
    expect(themePresets.map((p) => matchesThemePreset(record, p.values))).toEqual(selected);
  });
});

describe('themeStyle', () => {
  it('sets the five properties, the accent text derived from the accent', () => {
    expect(themeStyle(theme({ accentColor: '#ffffff' }))).toEqual({
      '--interface': '#f4f5f2',
      '--text': '#1c211b',
      '--muted': '#72786f',
      '--accent': '#ffffff',
      '--accent-text': '#171a15',
    });
  });

  it('passes stored texts through as they are', () => {
    const style = themeStyle(theme({ textColor: 'tomato' })) as Record<string, string>;
    expect(style['--text']).toBe('tomato');
  });
});

describe('storeTheme', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it('stores the appearance', () => {
    const dark = applyThemePreset(defaultTheme, preset('Dark'));
    expect(storeTheme(dark)).toBe(true);
    expect(JSON.parse(localStorage.getItem('brivel.appearance.v1')!)).toEqual(dark);
  });

  it('survives a refused write and reports it', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(storeTheme(defaultTheme)).toBe(false);
    expect(warn).toHaveBeenCalledOnce();
  });
});
