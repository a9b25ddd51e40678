// Saving the edited design as a project: the Save button, the save dialog and what a save takes
// over (the stored list, the project's id and name, the saved state and the picture owed to it).
import { useState } from 'react';
import type { EditedDesign } from '../useEditedDesign';
import { saveProject, type ProjectList } from './storage';
import type { ProjectThumbnail } from './useProjectThumbnail';

export interface SaveFlowSource {
  design: EditedDesign;
  projects: ProjectList;
  onProjectsChange: (projects: ProjectList) => void;
  thumbnails: ProjectThumbnail;
  onNotice: (text: string) => void;
  onFailure: (failure: unknown) => void;
}

export interface SaveFlow {
  dialogOpen: boolean;
  openDialog: () => void;
  closeDialog: () => void;
  /** The Save button: a design with a project is saved at once under its name, any other asks for one. */
  saveClick: () => void;
  /** Stores the design under this name (by default the project's own). */
  save: (name?: string) => void;
}

export function useSaveFlow({ design, projects, onProjectsChange, thumbnails, onNotice, onFailure }: SaveFlowSource): SaveFlow {
  const [dialogOpen, setDialogOpen] = useState(false);

  const save = (name: string = design.projectName) => {
    // Only a picture of this design's own build; none while it is being built.
    const thumbnail = thumbnails.pictureOf(design.parameters);
    let saved;
    try {
      saved = saveProject(projects, name, design.parameters, design.currentProjectId, thumbnail);
    } catch (failure) {
      onFailure(failure);
      return;
    }
    onProjectsChange(saved.projects);
    design.takeProject(saved.project);
    setDialogOpen(false);
    onNotice(`Saved “${saved.project.name}”.`);
    thumbnails.saved(saved.project, thumbnail !== null);
  };

  const saveClick = () => {
    if (design.currentProjectId) save(design.projectName);
    else setDialogOpen(true);
  };

  return { dialogOpen, openDialog: () => setDialogOpen(true), closeDialog: () => setDialogOpen(false), saveClick, save };
}
