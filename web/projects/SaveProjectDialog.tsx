// The dialog that names a project when it is saved.
import { useRef, useState, type FormEvent } from 'react';
import { Save, X } from 'lucide-react';
import { holdFocusOnBackdrop, trapTab, useModalFocus } from '../controls/modal-focus';

export const projectNameMaxLength = 64;

export interface SaveProjectDialogProps {
  /** The name offered: the shell's current project name. */
  initialName: string;
  onCancel: () => void;
  /** The name exactly as typed; the store trims it. */
  onSave: (name: string) => void;
}

/**
 * Only its own buttons close it: the shell stops drawing it after a save or on cancel. Focus starts in
 * the name field, Tab and Shift+Tab stay on the dialog's controls, and focus goes back to the button
 * that opened it when it closes.
 */
export function SaveProjectDialog({ initialName, onCancel, onSave }: SaveProjectDialogProps) {
  const formRef = useRef<HTMLFormElement>(null);
  const fieldRef = useRef<HTMLInputElement>(null);
  useModalFocus(formRef, fieldRef);
  const [name, setName] = useState(initialName);
  const [offered, setOffered] = useState(initialName);
  if (offered !== initialName) {
    setOffered(initialName);
    setName(initialName);
  }
  const empty = name.trim() === '';

  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (!empty) onSave(name);
  };

  return (
    <div className="modal-backdrop compact" role="presentation" onMouseDown={holdFocusOnBackdrop}>
      <form
        ref={formRef}
        className="save-project-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="save-project-title"
        tabIndex={-1}
        onKeyDown={trapTab}
        onSubmit={submit}
      >
        <header>
          <h2 id="save-project-title">Save project</h2>
          <button type="button" aria-label="Cancel saving" onClick={onCancel}>
            <X size={18} />
          </button>
        </header>
        <label>
          Project name
          <input
            ref={fieldRef}
            type="text"
            maxLength={projectNameMaxLength}
            placeholder="My airless ball"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <button type="submit" className="dialog-save-button" disabled={empty}>
          <Save size={15} />
          Save project
        </button>
      </form>
    </div>
  );
}
