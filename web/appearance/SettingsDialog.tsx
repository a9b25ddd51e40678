import { useRef, useState } from 'react';
import { Palette, X, type LucideIcon } from 'lucide-react';
import type { ThemeRecord } from '../projects/storage';
import { holdFocusOnBackdrop, trapTab, useModalFocus } from '../controls/modal-focus';
import { AppearancePanel } from './AppearancePanel';

export const settingsSections: readonly { id: string; label: string; icon: LucideIcon }[] = [
  { id: 'appearance', label: 'Appearance', icon: Palette },
];

export interface SettingsDialogProps {
  appearance: ThemeRecord;
  /** The section shown first. */
  initialTab?: string;
  onAppearanceChange: (theme: ThemeRecord) => void;
  onClose: () => void;
}

/**
 * The modal Settings dialog. Only its close button closes it. Focus moves into it when it opens,
 * Tab and Shift+Tab stay inside it, and focus goes back to where it was when it closes.
 */
export function SettingsDialog({ appearance, initialTab = 'appearance', onAppearanceChange, onClose }: SettingsDialogProps) {
  const [section, setSection] = useState(initialTab);
  const panelRef = useRef<HTMLDivElement>(null);

  useModalFocus(panelRef);

  return (
    <div className="settings-backdrop" role="presentation" onMouseDown={holdFocusOnBackdrop}>
      <div
        className="settings-panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        tabIndex={-1}
        ref={panelRef}
        onKeyDown={trapTab}
      >
        <header className="settings-header">
          <div>
            <span>Brivel</span>
            <h2 id="settings-title">Settings</h2>
          </div>
          <button type="button" className="settings-close" aria-label="Close settings" onClick={onClose}>
            <X size={19} aria-hidden="true" />
          </button>
        </header>
        <nav className="settings-nav" aria-label="Settings sections">
          {settingsSections.map(({ id, label, icon: Icon }) => (
            <button
              key={id}
              type="button"
              className={section === id ? 'is-active' : undefined}
              aria-current={section === id ? 'page' : undefined}
              onClick={() => setSection(id)}
            >
              <Icon size={16} aria-hidden="true" />
              <span>{label}</span>
            </button>
          ))}
        </nav>
        <div className="settings-content">
          {section === 'appearance' && <AppearancePanel appearance={appearance} onChange={onAppearanceChange} />}
        </div>
      </div>
    </div>
  );
}
