// Where the keyboard lands when the control that held it is gone: a view that replaces the one
// holding the focus, or a project card that left the dashboard.
import { useLayoutEffect, useRef, type RefObject } from 'react';
import { focusIsLost } from './controls/focus-fallback';
import { focusablesIn } from './controls/modal-focus';

/** Which view fills the window. */
export type StudioView = 'projects' | 'templates' | 'editor';

/** The first control of a view that has just come up: the editor's panel, the picker's grid, or the card of the design just left. */
export function landingControl(shell: HTMLElement, view: StudioView, currentProjectId: string | null): HTMLElement | null {
  const first = (selector: string) => {
    const scope = shell.querySelector(selector);
    return scope ? (focusablesIn(scope)[0] ?? null) : null;
  };
  if (view === 'editor') return first('.control-panel') ?? first('.editor-topbar');
  if (view === 'templates') return first('.template-grid') ?? first('.template-page');
  const cards = Array.from(shell.querySelectorAll<HTMLElement>('.dashboard-card'));
  const current = currentProjectId === null ? -1 : cards.findIndex((card) => card.dataset.projectId === currentProjectId);
  return (current >= 0 ? focusablesIn(cards[current])[0] : null) ?? first('.dashboard-projects');
}

/** After a card left the list: the same control of the card now in its place, else the list's first control. */
export function controlAfterRemoval(shell: HTMLElement, index: number, control: number): HTMLElement | null {
  const cards = Array.from(shell.querySelectorAll<HTMLElement>('.dashboard-card'));
  const card = cards[Math.min(index, cards.length - 1)];
  if (card) {
    const controls = focusablesIn(card);
    return controls[Math.min(control, controls.length - 1)] ?? null;
  }
  const list = shell.querySelector('.dashboard-projects');
  return list ? (focusablesIn(list)[0] ?? null) : null;
}

/** A view that replaces the one holding the focus takes it on its first control. */
export function useViewLanding(shellRef: RefObject<HTMLElement | null>, view: StudioView, currentProjectId: string | null): void {
  const latestProjectId = useRef(currentProjectId);
  latestProjectId.current = currentProjectId;
  const shownView = useRef(view);
  useLayoutEffect(() => {
    if (shownView.current === view) return;
    shownView.current = view;
    const shell = shellRef.current;
    if (shell && focusIsLost()) landingControl(shell, view, latestProjectId.current)?.focus();
  }, [shellRef, view]);
}
