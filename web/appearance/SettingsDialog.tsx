import { useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { Palette, X, type LucideIcon } from 'lucide-react';
import type { ThemeRecord } from '../projects/storage';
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

const focusableSelector = [
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'a[href]',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

function focusablesIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (element) => element.getClientRects().length > 0,
  );
}

/**
 * The modal Settings dialog. Only its close button closes it. Focus moves into it when it opens,
 * Tab and Shift+Tab stay inside it, and focus goes back to where it was when it closes.
 */
export function SettingsDialog({ appearance, initialTab = 'appearance', onAppearanceChange, onClose }: SettingsDialogProps) {
  const [section, setSection] = useState(initialTab);
  const panelRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const opener = previous && !panel.contains(previous) ? previous : null;
    panel.focus();
    // Focus that leaves the dialog in any other way (a click outside, a script) is brought back.
    const keepInside = (event: FocusEvent) => {
      if (event.target instanceof Node && !panel.contains(event.target)) panel.focus();
    };
    document.addEventListener('focusin', keepInside);
    return () => {
      document.removeEventListener('focusin', keepInside);
      if (opener && opener.isConnected) opener.focus();
    };
  }, []);

  const trapTab = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab' || !panelRef.current) return;
    const focusables = focusablesIn(panelRef.current);
    if (focusables.length === 0) {
      event.preventDefault();
      return;
    }
    const first = focusables[0];
    const last = focusables[focusables.length - 1];
    const current = document.activeElement;
    if (event.shiftKey && (current === first || current === panelRef.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && current === last) {
      event.preventDefault();
      first.focus();
    }
  };

  // A press on the backdrop neither closes the dialog nor takes the focus out of it.
  const holdFocus = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) event.preventDefault();
  };

  return (
    <div className="settings-backdrop" role="presentation" onMouseDown={holdFocus}>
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
