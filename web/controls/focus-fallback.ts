// Focus that would fall to the top of the page: a focused control that leaves the page or is disabled
// takes the focus nowhere, so the keyboard user starts over. These helpers hand it to a sensible control.
import { useCallback, useLayoutEffect, useRef } from 'react';

/**
 * The focus went nowhere: its element left the page or was disabled. A control disabled in this very
 * commit may still hold the focus for a moment; the browser takes it away soon after.
 */
export function focusIsLost(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || !active.isConnected || active.matches(':disabled');
}

/**
 * Returns `focusLater(pick)`: after the next commit of the component, when the focus went nowhere,
 * focuses the control `pick` returns. A focus that stayed somewhere is left alone.
 */
export function useFocusFallback(): (pick: () => HTMLElement | null | undefined) => void {
  const pending = useRef<(() => HTMLElement | null | undefined) | null>(null);
  useLayoutEffect(() => {
    const pick = pending.current;
    if (!pick) return;
    pending.current = null;
    if (focusIsLost()) pick()?.focus();
  });
  return useCallback((pick) => {
    pending.current = pick;
  }, []);
}
