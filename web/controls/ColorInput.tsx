// The platform's colour input, reachable by Tab in every web engine. WebKit outside iOS leaves
// colour inputs out of the sequential focus order whatever their tabindex, though such an input
// takes focus and opens its picker with Enter or Space once it has it. So while any colour input is
// shown, a Tab or Shift+Tab whose next stop would be a colour input focuses that input itself;
// every other Tab is left to the engine. Inside a modal dialog the dialog's own controls are the
// order (the dialog wraps Tab at its ends itself).
import { useEffect } from 'react';
import { focusablesIn } from './modal-focus';

function onTab(event: KeyboardEvent) {
  if (event.key !== 'Tab' || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return;
  const order = focusablesIn(active.closest('[aria-modal="true"]') ?? document);
  const at = order.indexOf(active);
  if (at < 0) return;
  const next = order[at + (event.shiftKey ? -1 : 1)];
  if (next instanceof HTMLInputElement && next.type === 'color') {
    event.preventDefault();
    next.focus();
  }
}

let shownInputs = 0;

/** Keeps the Tab handling above installed while the calling component is shown. */
function useColorTabStop() {
  useEffect(() => {
    if (shownInputs++ === 0) document.addEventListener('keydown', onTab);
    return () => {
      if (--shownInputs === 0) document.removeEventListener('keydown', onTab);
    };
  }, []);
}

export interface ColorInputProps {
  /** The input's accessible name. */
  label: string;
  value: string;
  /** Called with "#rrggbb" on every report of the picker. */
  onChange: (value: string) => void;
}

/** A colour input named `label` that Tab reaches in every engine. */
export function ColorInput({ label, value, onChange }: ColorInputProps) {
  useColorTabStop();
  return <input type="color" aria-label={label} value={value} onChange={(event) => onChange(event.currentTarget.value)} />;
}
