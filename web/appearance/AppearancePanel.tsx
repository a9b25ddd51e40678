import { useId } from 'react';
import { Check, RotateCcw } from 'lucide-react';
import { defaultTheme, type ThemeRecord } from '../projects/storage';
import { ColorField } from './ColorField';
import { applyThemePreset, matchesThemePreset, themePresets } from './theme';

type ColorKey = keyof ThemeRecord;

export const appearanceColorFields: readonly { label: string; key: ColorKey }[] = [
  { label: 'Interface', key: 'interfaceColor' },
  { label: 'Primary text', key: 'textColor' },
  { label: 'Muted text', key: 'mutedTextColor' },
  { label: 'Interface accent', key: 'accentColor' },
  { label: 'Default ball', key: 'defaultBallColor' },
];

export interface AppearancePanelProps {
  appearance: ThemeRecord;
  onChange: (theme: ThemeRecord) => void;
}

/** The Appearance section: presets, the five colours and the reset. Every action hands over a whole record. */
export function AppearancePanel({ appearance, onChange }: AppearancePanelProps) {
  const presetsLabel = useId();
  const colorsLabel = useId();
  return (
    <div className="appearance-panel is-embedded">
      <div className="drawer-heading">
        <span>Appearance</span>
        <h3>Customize Brivel</h3>
      </div>

      <section aria-labelledby={presetsLabel}>
        <span className="drawer-label" id={presetsLabel}>
          Theme presets
        </span>
        <div className="theme-presets">
          {themePresets.map((preset) => {
            const selected = matchesThemePreset(appearance, preset.values);
            return (
              <button
                key={preset.name}
                type="button"
                className={selected ? 'is-selected' : undefined}
                aria-pressed={selected}
                onClick={() => onChange(applyThemePreset(appearance, preset.values))}
              >
                <span
                  className="theme-swatch"
                  aria-hidden="true"
                  style={{ background: preset.values.interfaceColor, color: preset.values.textColor }}
                >
                  Aa
                </span>
                <span>{preset.name}</span>
                {selected && <Check size={14} className="theme-check" aria-hidden="true" />}
              </button>
            );
          })}
        </div>
      </section>

      <section className="color-fields" aria-labelledby={colorsLabel}>
        <span className="drawer-label" id={colorsLabel}>
          Custom colors
        </span>
        {appearanceColorFields.map(({ label, key }) => (
          <ColorField
            key={key}
            label={label}
            value={appearance[key]}
            onChange={(color) => onChange({ ...appearance, [key]: color })}
          />
        ))}
      </section>

      <button type="button" className="reset-theme" onClick={() => onChange({ ...defaultTheme })}>
        <RotateCcw size={15} aria-hidden="true" />
        <span>Restore default</span>
      </button>
    </div>
  );
}
