// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from './controls/dom-testing';
import { ConfirmDialog } from './ConfirmDialog';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

const q = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const buttons = () => Array.from(document.querySelectorAll<HTMLButtonElement>('.confirm-actions button'));

function press(key: string, shiftKey = false) {
  act(() => {
    document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }));
  });
}

function ask(onAnswer = vi.fn()) {
  view = render(<ConfirmDialog question="Delete “Ball” from your saved projects?" confirmLabel="Delete" cancelLabel="Cancel" onAnswer={onAnswer} />);
  return onAnswer;
}

describe('ConfirmDialog', () => {
  it('is a modal alert dialog named by its question, focused on the safe answer', () => {
    ask();
    const dialog = q('[role="alertdialog"]')!;
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')!)!.textContent).toBe(
      'Delete “Ball” from your saved projects?',
    );
    expect(buttons().map((b) => b.textContent)).toEqual(['Cancel', 'Delete']);
    expect(document.activeElement).toBe(buttons()[0]);
  });

  it.each([
    ['the confirm button', () => click(buttons()[1]), true],
    ['the cancel button', () => click(buttons()[0]), false],
    ['Escape', () => press('Escape'), false],
  ])('answers through %s', (_, answerBy, answer) => {
    const onAnswer = ask();
    answerBy();
    expect(onAnswer.mock.calls).toEqual([[answer]]);
  });

  it('keeps Tab and Shift+Tab on its two buttons', () => {
    ask();
    const [cancel, confirm] = buttons();
    press('Tab');
    expect(document.activeElement).toBe(confirm);
    press('Tab');
    expect(document.activeElement).toBe(cancel);
    press('Tab', true);
    expect(document.activeElement).toBe(confirm);
  });

  it('gives the focus back to where it was when it closes', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    ask();
    expect(document.activeElement).not.toBe(opener);
    view!.unmount();
    view = undefined;
    expect(document.activeElement).toBe(opener);
  });

  it('defaults to Yes and No', () => {
    view = render(<ConfirmDialog question="Go on?" onAnswer={vi.fn()} />);
    expect(buttons().map((b) => b.textContent)).toEqual(['No', 'Yes']);
  });
});
