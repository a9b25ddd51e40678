// A modal yes/no question inside the page. The desktop host grants no native confirmation, so a
// flow that must ask first shows this and waits for the answer.
import { useId, useLayoutEffect, useRef, type KeyboardEvent, type MouseEvent } from 'react';

export interface ConfirmDialogProps {
  /** The question, one sentence. */
  question: string;
  confirmLabel?: string;
  cancelLabel?: string;
  /** True for yes, false for no (the cancel button or Escape). */
  onAnswer: (yes: boolean) => void;
}

/**
 * Focus starts on the cancel button, so Enter alone never confirms; Tab and Shift+Tab stay on the two
 * buttons, Escape answers no, and focus returns to where it was when the question closes.
 */
export function ConfirmDialog({ question, confirmLabel = 'Yes', cancelLabel = 'No', onAnswer }: ConfirmDialogProps) {
  const questionId = useId();
  const cancelRef = useRef<HTMLButtonElement>(null);
  const confirmRef = useRef<HTMLButtonElement>(null);

  useLayoutEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    cancelRef.current?.focus();
    return () => {
      if (previous && previous.isConnected) previous.focus();
    };
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onAnswer(false);
    } else if (event.key === 'Tab') {
      event.preventDefault();
      const next = document.activeElement === cancelRef.current ? confirmRef.current : cancelRef.current;
      next?.focus();
    }
  };

  // A press on the backdrop answers nothing and leaves the focus on the question's buttons.
  const holdFocus = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) event.preventDefault();
  };

  return (
    <div className="modal-backdrop compact" role="presentation" onMouseDown={holdFocus}>
      <div className="confirm-dialog" role="alertdialog" aria-modal="true" aria-labelledby={questionId} onKeyDown={onKeyDown}>
        <p id={questionId}>{question}</p>
        <div className="confirm-actions">
          <button type="button" ref={cancelRef} onClick={() => onAnswer(false)}>
            {cancelLabel}
          </button>
          <button type="button" ref={confirmRef} className="confirm-yes" onClick={() => onAnswer(true)}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
