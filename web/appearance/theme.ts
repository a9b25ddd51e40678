// How the appearance record reaches the interface: style properties, accent text and presets.
import type { CSSProperties } from 'react';
import { saveTheme, type ThemeRecord } from '../projects/storage';

export type PresetColors = Pick<ThemeRecord, 'interfaceColor' | 'textColor' | 'mutedTextColor'>;

export interface ThemePreset {
  name: string;
  values: PresetColors;
}

export const themePresets: readonly ThemePreset[] = [
  { name: 'Light', values: { interfaceColor: '#f4f5f2', textColor: '#1c211b', mutedTextColor: '#72786f' } },
  { name: 'Warm gray', values: { interfaceColor: '#e9e7e1', textColor: '#262520', mutedTextColor: '#77736b' } },
  { name: 'Dark', values: { interfaceColor: '#20221f', textColor: '#f1f2ed', mutedTextColor: '#a4aaa0' } },
];

const darkAccentText = '#171a15';
const lightAccentText = '#ffffff';

function hexPair(pair: string): number | null {
  const digits = /^[0-9a-f]+/i.exec(pair);
  return digits ? parseInt(digits[0], 16) : null;
}

/** Dark text on a light accent, white text otherwise (and for anything that is not a six-digit colour). */
export function accentTextColor(color: string): string {
  const hex = color.replace('#', '');
  if (hex.length !== 6) return lightAccentText;
  const r = hexPair(hex.slice(0, 2));
  const g = hexPair(hex.slice(2, 4));
  const b = hexPair(hex.slice(4, 6));
  if (r === null || g === null || b === null) return lightAccentText;
  return (299 * r + 587 * g + 114 * b) / 255_000 > 0.58 ? darkAccentText : lightAccentText;
}

/** The five style properties of the root element; the stylesheet derives every other colour from them. */
export function themeStyle(theme: ThemeRecord): CSSProperties {
  return {
    '--interface': theme.interfaceColor,
    '--text': theme.textColor,
    '--muted': theme.mutedTextColor,
    '--accent': theme.accentColor,
    '--accent-text': accentTextColor(theme.accentColor),
  } as CSSProperties;
}

export function applyThemePreset(theme: ThemeRecord, values: PresetColors): ThemeRecord {
  return {
    ...theme,
    interfaceColor: values.interfaceColor,
    textColor: values.textColor,
    mutedTextColor: values.mutedTextColor,
  };
}

/** Exact, character for character: an upper-case "#F4F5F2" does not match "Light". */
export function matchesThemePreset(theme: ThemeRecord, values: PresetColors): boolean {
  return (
    theme.interfaceColor === values.interfaceColor &&
    theme.textColor === values.textColor &&
    theme.mutedTextColor === values.mutedTextColor
  );
}

/**
 * Stores the appearance. A refused write (a full storage) must not take the interface down: the theme
 * stays applied in memory and the failure is only reported here. Returns whether the write went through.
 */
export function storeTheme(theme: ThemeRecord): boolean {
  try {
    saveTheme(theme);
    return true;
  } catch (error) {
    console.warn('The appearance could not be stored:', error);
    return false;
  }
}
