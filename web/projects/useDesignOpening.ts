// Opening a design in the editor, from a template or a stored project, and hiding the mesh of the
// design shown before until the opened one has its own.
import { useEffect, useMemo, useState } from 'react';
import { applyTemplate, type DesignTemplate } from '../model/templates';
import type { EditedDesign } from '../useEditedDesign';
import type { Generation } from '../useGeneration';
import type { GenerationResult } from '../../worker/protocol';
import type { ProjectRecord } from './storage';

/** The name a design opened from a template starts with. */
export function untitledName(template: DesignTemplate): string {
  return template.id === 'stand' ? 'Untitled ball stand' : `Untitled ${template.name.toLowerCase()} ball`;
}

export interface DesignOpeningSource {
  design: EditedDesign;
  generation: Generation;
  /** The colour a blank design starts with. */
  defaultBallColor: string;
  /** Shows the editor. */
  showEditor: () => void;
  onNotice: (text: string) => void;
}

export interface DesignOpening {
  /** The generation status as the stage and figures show it: no mesh of the design before. */
  status: Generation;
  openTemplate: (template: DesignTemplate) => void;
  openProject: (project: ProjectRecord) => void;
}

export function useDesignOpening({ design, generation, defaultBallColor, showEditor, onNotice }: DesignOpeningSource): DesignOpening {
  // The last good mesh when another design was opened: it belongs to that other design, so neither
  // the stage nor the figures show it.
  const [previousDesignBall, setPreviousDesignBall] = useState<GenerationResult | null>(null);
  const status = useMemo(
    () =>
      generation.ball !== null && generation.ball === previousDesignBall ? { ...generation, ball: null, builtFrom: null } : generation,
    [generation, previousDesignBall],
  );
  // Once the opened design has its own mesh, the one before is let go.
  useEffect(() => {
    if (previousDesignBall !== null && generation.ball !== previousDesignBall) setPreviousDesignBall(null);
  }, [generation.ball, previousDesignBall]);

  const openTemplate = (chosen: DesignTemplate) => {
    setPreviousDesignBall(generation.ball);
    design.startUnsaved(applyTemplate(chosen, defaultBallColor), untitledName(chosen));
    showEditor();
    onNotice(`${chosen.name} template opened.`);
  };

  const openProject = (project: ProjectRecord) => {
    setPreviousDesignBall(generation.ball);
    design.takeProject(project, { ...project.parameters });
    showEditor();
    onNotice(`Opened “${project.name}”.`);
  };

  return { status, openTemplate, openProject };
}
