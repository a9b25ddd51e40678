// How the appearance record reaches the interface: style properties, accent text and presets.
import type { CSSProperties } from 'react';
import { defaultTheme, saveTheme, type ThemeRecord } from '../projects/storage';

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
/**
 * The least contrast text on an accent surface keeps. The brightness rule alone puts white on a bright
 * green at 1.4:1; below this floor the studio colour with more contrast is taken instead.
 */
export const accentTextContrast = 3;

/** Red, green and blue from 0 to 255 and alpha from 0 to 1. */
type Rgba = [number, number, number, number];

/** The hexadecimal forms a stylesheet reads: #rgb, #rgba, #rrggbb and #rrggbbaa. */
function parseHexColor(text: string): Rgba | null {
  const match = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(text.trim());
  if (!match) return null;
  let digits = match[1];
  if (digits.length <= 4) digits = Array.from(digits, (digit) => digit + digit).join('');
  const channel = (index: number) => parseInt(digits.slice(2 * index, 2 * index + 2), 16);
  return [channel(0), channel(1), channel(2), digits.length === 8 ? channel(3) / 255 : 1];
}

/** Any other colour the page itself can draw (a colour name, rgb(), hsl()), resolved by a canvas. */
function resolvePageColor(text: string): Rgba | null {
  if (typeof CSS === 'undefined' || typeof CSS.supports !== 'function' || typeof document === 'undefined') return null;
  if (!CSS.supports('color', text)) return null;
  let context: CanvasRenderingContext2D | null = null;
  try {
    context = document.createElement('canvas').getContext('2d');
  } catch {
    return null;
  }
  if (!context) return null;
  context.fillStyle = '#000000';
  context.fillStyle = text;
  const resolved = String(context.fillStyle);
  const hex = parseHexColor(resolved);
  if (hex) return hex;
  const numbers = /^rgba?\(([^)]*)\)$/i.exec(resolved)?.[1].split(/[\s,/]+/).filter(Boolean).map(Number);
  if (!numbers || numbers.length < 3 || numbers.some((n) => !Number.isFinite(n))) return null;
  return [numbers[0], numbers[1], numbers[2], numbers[3] ?? 1];
}

/** The colour as the stylesheet draws it, or null when a stylesheet would ignore it. */
export function parseColor(text: unknown): Rgba | null {
  if (typeof text !== 'string') return null;
  return parseHexColor(text) ?? resolvePageColor(text.trim());
}

function relativeLuminance([r, g, b]: Rgba): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** The contrast ratio of two opaque colours, from 1 to 21. */
export function contrastRatio(first: string, second: string): number {
  const a = relativeLuminance(parseColor(first) ?? [255, 255, 255, 1]);
  const b = relativeLuminance(parseColor(second) ?? [255, 255, 255, 1]);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

function toHex(channels: readonly number[]): string {
  return `#${channels.map((c) => Math.round(Math.min(255, Math.max(0, c))).toString(16).padStart(2, '0')).join('')}`;
}

/**
 * The colour an accent surface shows: the accent when a stylesheet can draw it (the stored text
 * otherwise falls back to the default accent), laid over the surface behind it when it is not opaque.
 */
export function accentSurfaceColor(accent: unknown, behind: unknown = '#ffffff'): string {
  const top = parseColor(accent) ?? parseHexColor(defaultTheme.accentColor)!;
  const base = parseColor(behind) ?? [255, 255, 255, 1];
  const alpha = Math.min(1, Math.max(0, top[3]));
  const baseAlpha = Math.min(1, Math.max(0, base[3]));
  const under = (index: number) => base[index] * baseAlpha + 255 * (1 - baseAlpha);
  return toHex([0, 1, 2].map((i) => top[i] * alpha + under(i) * (1 - alpha)));
}

/**
 * The text colour on an accent surface: dark text on a light accent (perceived brightness above 0.58),
 * white otherwise, both judged on the accent as drawn. Where that choice falls below the contrast floor,
 * the other studio colour is taken when it contrasts more.
 */
export function accentTextColor(color: unknown, behind: unknown = '#ffffff'): string {
  const surface = accentSurfaceColor(color, behind);
  const [r, g, b] = parseHexColor(surface)!;
  const chosen = (299 * r + 587 * g + 114 * b) / 255_000 > 0.58 ? darkAccentText : lightAccentText;
  const contrast = contrastRatio(surface, chosen);
  if (contrast >= accentTextContrast) return chosen;
  const other = chosen === darkAccentText ? lightAccentText : darkAccentText;
  return contrastRatio(surface, other) > contrast ? other : chosen;
}

/** The five style properties of the root element; the stylesheet derives every other colour from them. */
export function themeStyle(theme: ThemeRecord): CSSProperties {
  // An accent no stylesheet can draw would leave accent surfaces without a fill under their text.
  const accent = parseColor(theme.accentColor) ? theme.accentColor : defaultTheme.accentColor;
  return {
    '--interface': theme.interfaceColor,
    '--text': theme.textColor,
    '--muted': theme.mutedTextColor,
    '--accent': accent,
    '--accent-text': accentTextColor(accent, theme.interfaceColor),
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
