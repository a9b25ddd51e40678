// The editor's top bar: back to the projects, the project's name and save state, save and
// settings, and the two export buttons.
import { ArrowLeft, Download, FileBox, LoaderCircle, Save, Settings } from 'lucide-react';
import { Brand } from '../Brand';
import type { ExportFormat } from '../export/export-mesh';
import type { GenerationStatus } from '../../worker/client';

export interface EditorTopBarProps {
  status: GenerationStatus;
  projectName: string;
  isDirty: boolean;
  exportingFormat: ExportFormat | null;
  /** Leaves the editor for the projects. */
  onBack: () => void;
  /** The title button: always opens the save dialog. */
  onOpenSaveDialog: () => void;
  /** The Save button. */
  onSave: () => void;
  /** Opens the settings on their first section. */
  onOpenSettings: () => void;
  onExport: (format: ExportFormat) => void;
}

export function EditorTopBar({
  status,
  projectName,
  isDirty,
  exportingFormat,
  onBack,
  onOpenSaveDialog,
  onSave,
  onOpenSettings,
  onExport,
}: EditorTopBarProps) {
  const exportBlocked = !status.ball || status.state !== 'ready' || Boolean(exportingFormat);
  const busy = <LoaderCircle size={16} className="spin" />;
  return (
    <header className="topbar editor-topbar">
      <Brand compact />
      <nav className="project-actions" aria-label="Project actions">
        <button type="button" onClick={() => onBack()}>
          <ArrowLeft size={16} />
          Projects
        </button>
        <button type="button" className="project-title" title="Name or rename this project" onClick={() => onOpenSaveDialog()}>
          <span>{projectName}</span>
          <i>{isDirty ? 'Unsaved' : 'Saved'}</i>
        </button>
        <button type="button" onClick={() => onSave()}>
          <Save size={16} />
          Save
        </button>
        <button type="button" aria-label="Open settings" title="Settings" onClick={() => onOpenSettings()}>
          <Settings size={17} />
        </button>
      </nav>
      <div className="export-actions">
        <button type="button" className="secondary-action" disabled={exportBlocked} onClick={() => onExport('3mf')}>
          {exportingFormat === '3mf' ? busy : <FileBox size={16} />}
          3MF
        </button>
        <button type="button" className="primary-action" disabled={exportBlocked} onClick={() => onExport('stl')}>
          {exportingFormat === 'stl' ? busy : <Download size={16} />}
          Export STL
        </button>
      </div>
    </header>
  );
}
