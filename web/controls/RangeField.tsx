import { useState, type ChangeEvent, type CSSProperties } from 'react';
import { tidyNumber } from './formatNumber';

export interface RangeFieldProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  unit?: string;
  hint?: string;
  /** Read-only text shown instead of the number box. */
  displayValue?: string;
  /**
   * `value` is the one the build takes from the stored value, not the stored one itself: the number
   * box shows it on the slider's step, where the slider shows it.
   */
  builtValue?: boolean;
  onChange: (value: number) => void;
}

/** The filled share of the slider in percent; not clamped, so typed values beyond the range show as such. */
export function rangeProgress(value: number, min: number, max: number): number {
  if (max === min) return 0;
  return ((value - min) / (max - min)) * 100;
}

/**
 * Where a slider shows `value`: within its range, on the nearest step counted from `min` (the
 * greater one of two as near), and never past `max`.
 */
export function sliderValue(value: number, min: number, max: number, step: number): number {
  if (!(step > 0) || !(max >= min)) return value;
  const held = Math.min(max, Math.max(min, value));
  let steps = Math.round((held - min) / step);
  while (steps > 0 && tidyNumber(min + steps * step) > max) steps -= 1;
  return tidyNumber(min + steps * step);
}

/**
 * A labelled slider with a number box (or a read-only value). Every change goes to `onChange`. Both
 * inputs are named by the label alone; a slider beside a read-only value announces that value.
 */
export function RangeField({ label, value: given, min, max, step, unit, hint, displayValue, builtValue, onChange }: RangeFieldProps) {
  const value = builtValue ? sliderValue(given, min, max, step) : given;
  // While the number box has focus it shows what is typed, so "-" or "1." on the way to a number
  // survives; the caller still hears every change. On blur the caller's value shows again.
  const [draft, setDraft] = useState<string | null>(null);

  const typed = (event: ChangeEvent<HTMLInputElement>) => {
    const text = event.currentTarget.value;
    setDraft(text);
    onChange(text === '' ? 0 : Number(text));
  };

  const sliderStyle = { '--range-progress': `${rangeProgress(value, min, max)}%` } as CSSProperties;

  return (
    <label className="range-field">
      <span className="field-heading">
        <span>
          {label}
          {hint !== undefined && <small>{hint}</small>}
        </span>
        <span className="number-entry">
          {displayValue !== undefined ? (
            <strong>{displayValue}</strong>
          ) : (
            <input
              type="number"
              aria-label={label}
              min={min}
              max={max}
              step={step}
              value={draft ?? value}
              onFocus={(event) => setDraft(event.currentTarget.value)}
              onBlur={() => setDraft(null)}
              onChange={typed}
            />
          )}
          {unit !== undefined && <span>{unit}</span>}
        </span>
      </span>
      <input
        type="range"
        className="range-input"
        aria-label={label}
        aria-valuetext={displayValue}
        min={min}
        max={max}
        step={step}
        value={value}
        style={sliderStyle}
        onChange={(event) => onChange(Number(event.currentTarget.value))}
      />
    </label>
  );
}
