// Exporting the current mesh from the editor's export buttons: one export at a time, its notice,
// and the focus back on the button pressed once the buttons are enabled again.
import { useRef, useState } from 'react';
import { useFocusFallback } from './controls/focus-fallback';
import { exportMesh, type ExportFormat } from './export/export-mesh';
import type { DesignParameters } from './model/parameters';
import type { GenerationStatus } from '../worker/client';

export interface ExportFlowSource {
  /** What the stage shows; only a ready mesh is exported. */
  status: GenerationStatus;
  parameters: DesignParameters;
  setNotice: (text: string | null) => void;
  onFailure: (failure: unknown) => void;
}

export interface ExportFlow {
  /** The export that is running. */
  exportingFormat: ExportFormat | null;
  exportAs: (format: ExportFormat) => Promise<void>;
}

export function useExportFlow({ status, parameters, setNotice, onFailure }: ExportFlowSource): ExportFlow {
  const [exportingFormat, setExportingFormat] = useState<ExportFormat | null>(null);
  const exporting = useRef(false);
  const focusLater = useFocusFallback();

  const exportAs = async (format: ExportFormat) => {
    const { ball, state } = status;
    if (!ball || state !== 'ready' || exporting.current) return;
    exporting.current = true;
    // The buttons are disabled while the export runs, which takes the focus off the one pressed.
    const pressed = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setExportingFormat(format);
    setNotice(null);
    try {
      const written = await exportMesh(ball, format, parameters.designKind === 'stand' ? 'stand' : 'ball');
      if (written) setNotice(`${format.toUpperCase()} exported successfully.`);
    } catch (failure) {
      onFailure(failure);
    } finally {
      exporting.current = false;
      if (pressed) focusLater(() => (pressed.isConnected ? pressed : null));
      setExportingFormat(null);
    }
  };

  return { exportingFormat, exportAs };
}
