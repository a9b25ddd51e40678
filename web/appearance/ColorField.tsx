import { ColorInput } from '../controls/ColorInput';

export interface ColorFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
}

/** A labelled colour input with the colour's code. Every report of the picker is handed on at once. */
export function ColorField({ label, value, onChange }: ColorFieldProps) {
  return (
    <label className="color-field">
      <span>{label}</span>
      <span className="color-value">
        <ColorInput label={label} value={value} onChange={onChange} />
        <code>{value.toUpperCase()}</code>
      </span>
    </label>
  );
}
