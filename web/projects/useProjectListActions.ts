// The dashboard cards' own actions: duplicating a project, and deleting one after the studio's one
// yes/no question, with the focus handed to the card that takes the deleted one's place.
import { useRef, useState, type RefObject } from 'react';
import { useFocusFallback } from '../controls/focus-fallback';
import { focusablesIn } from '../controls/modal-focus';
import { controlAfterRemoval } from '../view-focus';
import { deleteProject, saveProject, type ProjectList, type ProjectRecord } from './storage';

export interface PendingQuestion {
  question: string;
  answer: (yes: boolean) => void;
}

export interface ProjectListActionsSource {
  projects: ProjectList;
  onProjectsChange: (projects: ProjectList) => void;
  /** The project of that id is gone from the list. */
  onProjectDeleted: (projectId: string) => void;
  shellRef: RefObject<HTMLElement | null>;
  onNotice: (text: string) => void;
  onFailure: (failure: unknown) => void;
}

export interface ProjectListActions {
  duplicate: (project: ProjectRecord) => void;
  remove: (projectId: string) => Promise<void>;
  /** The question waiting for its answer, shown by the shell. */
  question: PendingQuestion | null;
}

export function useProjectListActions(source: ProjectListActionsSource): ProjectListActions {
  const { projects, onProjectsChange, onProjectDeleted, shellRef, onNotice, onFailure } = source;
  const [question, setQuestion] = useState<PendingQuestion | null>(null);
  const focusLater = useFocusFallback();
  // A deletion goes on after its answer: it reads the list of that moment, not of its start.
  const latestProjects = useRef(projects);
  latestProjects.current = projects;

  const ask = (text: string) =>
    new Promise<boolean>((resolve) => {
      setQuestion({
        question: text,
        answer: (yes) => {
          setQuestion(null);
          resolve(yes);
        },
      });
    });

  const duplicate = (project: ProjectRecord) => {
    try {
      const copy = saveProject(projects, `${project.name} copy`, project.parameters, null, project.thumbnail ?? null);
      onProjectsChange(copy.projects);
      onNotice(`Created “${copy.project.name}”.`);
    } catch (failure) {
      onFailure(failure);
    }
  };

  const remove = async (projectId: string) => {
    const project = latestProjects.current.find((entry) => entry.id === projectId);
    if (!project) return;
    // The card's control that asked, so that the card taking its place offers the same one.
    const asking = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!(await ask(`Delete “${project.name}” from your saved projects?`))) return;
    let remaining: ProjectList;
    try {
      remaining = deleteProject(latestProjects.current, projectId);
    } catch (failure) {
      onFailure(failure);
      return;
    }
    const index = latestProjects.current.findIndex((entry) => entry.id === projectId);
    const card = asking?.closest<HTMLElement>('.dashboard-card');
    const control = card && asking ? focusablesIn(card).indexOf(asking) : -1;
    focusLater(() => (shellRef.current ? controlAfterRemoval(shellRef.current, index, Math.max(0, control)) : null));
    onProjectsChange(remaining);
    onProjectDeleted(projectId);
    onNotice('Project deleted.');
  };

  return { duplicate, remove, question };
}
