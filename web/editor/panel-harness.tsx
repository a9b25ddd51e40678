// Test support for the markings and stand panels: a design held in state and changed through a
// one-key update that works like the App's, with every call recorded.
import { act, useCallback, useState, type ReactNode } from 'react';
import { render, type Rendered } from '../controls/dom-testing';
import { defaultParameters, type DesignParameters, type ParameterKey } from '../model/parameters';

export type Update = <K extends ParameterKey>(key: K, value: DesignParameters[K]) => void;

export interface HeldDesign {
  /** The design as the holder last rendered it. */
  parameters: DesignParameters;
  /** Every update, in order. */
  updates: Array<[ParameterKey, unknown]>;
  /** Replaces the design from outside, as opening another design does. */
  replace(next: DesignParameters): void;
  view: Rendered;
}

export function designWith(overrides: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, ...overrides };
}

export function renderWithDesign(
  initial: DesignParameters,
  panel: (parameters: DesignParameters, update: Update) => ReactNode,
): HeldDesign {
  let setOutside: (next: DesignParameters) => void = () => undefined;
  const held = {
    parameters: initial,
    updates: [],
    replace: (next: DesignParameters) => act(() => setOutside(next)),
  } as unknown as HeldDesign;
  function Holder() {
    const [parameters, setParameters] = useState(initial);
    held.parameters = parameters;
    setOutside = setParameters;
    const update = useCallback<Update>((key, value) => {
      held.updates.push([key, value]);
      setParameters((previous) => ({ ...previous, [key]: value }));
    }, []);
    return <>{panel(parameters, update)}</>;
  }
  held.view = render(<Holder />);
  return held;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): Promise<void>;
  reject(reason: unknown): Promise<void>;
}

/** A promise settled by the test; settling flushes React's updates. */
export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((done, fail) => {
    resolve = done;
    reject = fail;
  });
  return {
    promise,
    resolve: (value) => act(async () => resolve(value)),
    reject: (reason) => act(async () => reject(reason)),
  };
}

/** Lets pending promise callbacks run and React apply what they set. */
export function settle(): Promise<void> {
  return act(async () => {
    await new Promise((done) => setTimeout(done, 0));
  });
}

/** The labels of the range rows inside an element, in order. */
export function rowLabels(root: ParentNode): string[] {
  return Array.from(root.querySelectorAll('.range-field .field-heading > span:first-child'), (span) =>
    (span.firstChild?.textContent ?? '').trim(),
  );
}

/** The buttons of the segmented control that follows a mini-label with this text. */
export function segmentedAfter(root: ParentNode, miniLabel: string): HTMLElement {
  const label = Array.from(root.querySelectorAll('.mini-label')).find((element) => element.textContent === miniLabel);
  const control = label?.nextElementSibling;
  if (!(control instanceof HTMLElement) || !control.classList.contains('segmented-control')) {
    throw new Error(`no segmented control after “${miniLabel}”`);
  }
  return control;
}

export function buttonNamed(root: ParentNode, text: string): HTMLButtonElement {
  const button = Array.from(root.querySelectorAll('button')).find((element) => element.textContent?.trim() === text);
  if (!button) throw new Error(`no button “${text}”`);
  return button;
}

/** The range row with this label: its slider and number box. */
export function rangeRow(root: ParentNode, label: string) {
  const row = Array.from(root.querySelectorAll<HTMLElement>('.range-field')).find(
    (element) => (element.querySelector('.field-heading > span:first-child')?.firstChild?.textContent ?? '').trim() === label,
  );
  if (!row) throw new Error(`no row “${label}”`);
  return {
    row,
    slider: row.querySelector<HTMLInputElement>('input[type=range]')!,
    box: row.querySelector<HTMLInputElement>('input[type=number]'),
    hint: row.querySelector('small')?.textContent ?? null,
  };
}
