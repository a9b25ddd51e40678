// Focus for modal dialogs: in when the dialog opens, kept inside while it is open (Tab and Shift+Tab
// cycle through its controls), and back on the control that opened it when it closes.
import { useLayoutEffect, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';

const focusableSelector = [
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'a[href]',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

/** The controls inside `root` that Tab can reach, in document order. */
export function focusablesIn(root: ParentNode): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (element) => element.getClientRects().length > 0,
  );
}

/**
 * Moves focus into the dialog (onto `initialFocus`, else the dialog itself) when it mounts, brings focus
 * that leaves it in any other way (a click outside, a script) back, and on unmount returns focus to the
 * element that held it before, when that element is still in the page.
 */
export function useModalFocus(dialogRef: RefObject<HTMLElement | null>, initialFocus?: RefObject<HTMLElement | null>) {
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const opener = previous && !dialog.contains(previous) ? previous : null;
    const home = () => initialFocus?.current ?? dialog;
    home().focus();
    const keepInside = (event: FocusEvent) => {
      if (event.target instanceof Node && !dialog.contains(event.target)) home().focus();
    };
    document.addEventListener('focusin', keepInside);
    return () => {
      document.removeEventListener('focusin', keepInside);
      if (opener && opener.isConnected) opener.focus();
    };
    // Once per dialog: the refs stay the same for its life.
  }, []);
}

/** Keeps Tab and Shift+Tab on the dialog's own controls, wrapping at either end. */
export function trapTab(event: KeyboardEvent<HTMLElement>) {
  if (event.key !== 'Tab') return;
  const dialog = event.currentTarget;
  const focusables = focusablesIn(dialog);
  if (focusables.length === 0) {
    event.preventDefault();
    return;
  }
  const first = focusables[0];
  const last = focusables[focusables.length - 1];
  const current = document.activeElement;
  const inside = current instanceof HTMLElement && focusables.includes(current);
  if (event.shiftKey && (current === first || !inside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (current === last || !inside)) {
    event.preventDefault();
    first.focus();
  }
}

/** A press on the backdrop itself neither closes the dialog nor takes the focus out of it. */
export function holdFocusOnBackdrop(event: MouseEvent<HTMLElement>) {
  if (event.target === event.currentTarget) event.preventDefault();
}
