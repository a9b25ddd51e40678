import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Settings } from 'lucide-react';
import './styles.css';
import { Brand } from './Brand';
import { SettingsDialog } from './appearance/SettingsDialog';
import { storeTheme, themeStyle } from './appearance/theme';
import { HelpTooltip } from './controls/HelpTooltip';
import { RangeField } from './controls/RangeField';
import { SegmentedControl } from './controls/SegmentedControl';
import { loadTheme } from './projects/storage';

// TEMPORARY root until the application shell (App) is mounted here: the brand, the settings dialog
// and one row of each shared control, so the page can be driven end to end. Replace it whole.
function TemporaryRoot() {
  const [appearance, setAppearance] = useState(loadTheme);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [shape, setShape] = useState('circle');
  const [size, setSize] = useState(72);
  useEffect(() => {
    storeTheme(appearance);
  }, [appearance]);
  return (
    <div className="app-shell view-projects" style={themeStyle(appearance)}>
      <header className="home-topbar">
        <Brand />
        <nav />
        <button type="button" className="icon-action" aria-label="Open settings" title="Settings" onClick={() => setSettingsOpen(true)}>
          <Settings size={17} />
        </button>
      </header>
      <main className="dashboard">
        <section className="panel-section parameter-stack" style={{ width: 304 }}>
          <div className="section-label">
            <span>Controls</span>
            <HelpTooltip label="Controls">
              <p>
                <strong>Shape</strong> picks one option; <strong>Size</strong> takes any typed number.
              </p>
            </HelpTooltip>
          </div>
          <SegmentedControl
            value={shape}
            onChange={setShape}
            options={[
              { value: 'circle', label: 'Circle' },
              { value: 'square', label: 'Square' },
              { value: 'octagon', label: 'Octagon', disabled: true },
            ]}
          />
          <RangeField label="Size" value={size} min={20} max={240} step={1} unit="mm" hint="typed values pass as they are" onChange={setSize} />
          <output>{`${shape} ${size}`}</output>
        </section>
      </main>
      {settingsOpen && (
        <SettingsDialog appearance={appearance} onAppearanceChange={setAppearance} onClose={() => setSettingsOpen(false)} />
      )}
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <TemporaryRoot />
  </StrictMode>,
);
