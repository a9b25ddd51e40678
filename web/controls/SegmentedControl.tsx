import type { CSSProperties, ReactNode } from 'react';

export interface SegmentedOption {
  value: string;
  label: string;
  icon?: ReactNode;
  disabled?: boolean;
}

export interface SegmentedControlProps {
  value: string;
  options: readonly SegmentedOption[];
  onChange: (value: string) => void;
  /** Grid columns; one per option unless given. */
  columns?: number;
  /** The group's name for assistive technology: the label of the section or row it sits in. */
  label?: string;
}

/** A row of option buttons; the one whose value equals `value` is active. */
export function SegmentedControl({ value, options, onChange, columns, label }: SegmentedControlProps) {
  const style: CSSProperties = { gridTemplateColumns: `repeat(${columns ?? options.length}, minmax(0, 1fr))` };
  return (
    <div className="segmented-control" role="group" aria-label={label} style={style}>
      {options.map((option) => {
        const active = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            className={active ? 'is-active' : undefined}
            aria-pressed={active}
            disabled={option.disabled === true}
            onClick={() => onChange(option.value)}
          >
            {option.icon}
            <span>{option.label}</span>
          </button>
        );
      })}
    </div>
  );
}
