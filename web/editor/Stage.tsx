// The centre of the editor: the 3D preview with the design's heading, the orbit hint, and the
// build and error states of the generation.
import { LoaderCircle, TriangleAlert } from 'lucide-react';
import type { Ref } from 'react';
import type { DesignParameters } from '../model/parameters';
import type { DesignTemplate } from '../model/templates';
import { PreviewViewport, type PreviewViewportHandle } from '../viewport/PreviewViewport';
import type { GenerationStatus } from '../../worker/client';
import { modeOptions, optionLabel } from './options';
import { storedText } from './stored-text';

export interface StageProps {
  parameters: DesignParameters;
  status: GenerationStatus;
  currentTemplate: DesignTemplate;
  /** Receives the viewport's handle (thumbnails for saved projects). */
  viewportRef?: Ref<PreviewViewportHandle>;
}

/** The line under the template name: "circle stand · 86 mm", "Airless lattice · 72 mm". */
export function designSummary(parameters: DesignParameters): string {
  if (parameters.designKind === 'stand') {
    return `${storedText(parameters.standBaseShape)} stand · ${storedText(parameters.standBaseSize)} mm`;
  }
  return `${optionLabel(modeOptions, parameters.mode)} · ${storedText(parameters.diameter)} mm`;
}

export function Stage({ parameters, status, currentTemplate, viewportRef }: StageProps) {
  const building = status.state === 'building';
  const error = typeof status.error === 'string' && status.error !== '' ? status.error : null;
  return (
    <section className="stage">
      <PreviewViewport ball={status.ball} accentColor={parameters.ballColor} ref={viewportRef} />
      <div className="stage-heading">
        <span>{currentTemplate.name}</span>
        <strong>{designSummary(parameters)}</strong>
      </div>
      <div className="viewport-help">
        Drag to orbit <i /> Scroll to zoom
      </div>
      {/* The live region stays in place so that each new build is announced, not only the first. */}
      <div className="build-status" role="status" aria-live="polite">
        {building && (
          <div className="build-overlay">
            <div className="build-pulse">
              <LoaderCircle size={22} className="spin" />
            </div>
            <span>Updating preview</span>
          </div>
        )}
      </div>
      {error !== null && (
        <div className="error-card" role="alert">
          <TriangleAlert size={18} />
          <div>
            <strong>Couldn’t build this combination</strong>
            <span>{error}</span>
          </div>
        </div>
      )}
    </section>
  );
}
