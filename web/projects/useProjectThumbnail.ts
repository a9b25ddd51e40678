// Which picture a stored project carries. A stored thumbnail always shows the stored design: a save
// takes the viewport's picture only when the viewport shows that design's own build, and a project
// saved without one is given the picture of its design's build as soon as the editor shows it.
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { parametersToJson, type DesignParameters } from '../model/parameters';
import type { Generation } from '../useGeneration';
import type { PreviewViewportHandle } from '../viewport/PreviewViewport';
import { replaceThumbnail, type ProjectList, type ProjectRecord } from './storage';

export interface ProjectThumbnailSource {
  /** Whether the editor, and with it the viewport, is shown. */
  editorOpen: boolean;
  /** The status of what the stage shows: its `ball` is the viewport's mesh. */
  generation: Generation;
  /** The design being edited. */
  parameters: DesignParameters;
  projects: ProjectList;
  currentProjectId: string | null;
  viewportRef: RefObject<PreviewViewportHandle | null>;
  onProjectsChange: (projects: ProjectList) => void;
  onFailure: (failure: unknown) => void;
}

export interface ProjectThumbnail {
  /** The picture a save of `design` takes now: the viewport's, when it shows that design's own build; else none. */
  pictureOf(design: DesignParameters): string | null;
  /**
   * Told of every save and whether it took a picture. A project saved without one gets the
   * picture of the build of its design once that is shown, even over a picture it kept.
   */
  saved(project: ProjectRecord, tookPicture: boolean): void;
}

/** A stored project whose picture is owed by the build of the design it was saved with. */
interface Owed {
  projectId: string;
  /** `parametersToJson` of the design as saved. */
  snapshot: string;
}

export function useProjectThumbnail(source: ProjectThumbnailSource): ProjectThumbnail {
  const { editorOpen, generation, parameters, projects, currentProjectId, viewportRef, onProjectsChange, onFailure } = source;
  // Saved during a build: the picture of that build replaces whatever the project kept.
  const afterSave = useRef<Owed | null>(null);
  // Each project and design is given a picture once a session, so a refused write is not retried
  // on every later status.
  const tried = useRef(new Set<string>());

  const shows = useCallback(
    (snapshot: string) =>
      generation.ball !== null && generation.builtFrom !== null && parametersToJson(generation.builtFrom) === snapshot,
    [generation],
  );

  const pictureOf = useCallback(
    (design: DesignParameters) => (editorOpen && shows(parametersToJson(design)) ? (viewportRef.current?.captureThumbnail() ?? null) : null),
    [editorOpen, shows, viewportRef],
  );

  const saved = useCallback((project: ProjectRecord, tookPicture: boolean) => {
    afterSave.current = tookPicture ? null : { projectId: project.id, snapshot: parametersToJson(project.parameters) };
  }, []);

  // React runs the effects of the stage before this one of its parent, so the viewport already
  // shows the mesh of `generation` when the picture is taken.
  useEffect(() => {
    const shown = parametersToJson(parameters);
    const pending = afterSave.current;
    // Given up when the editor is left, the build fails or the design changes after the save.
    if (pending && (!editorOpen || generation.state === 'error' || generation.state === 'idle' || shown !== pending.snapshot)) {
      afterSave.current = null;
    }
    if (!editorOpen) return;
    const projectId = afterSave.current?.projectId ?? currentProjectId;
    const stored = projectId === null ? undefined : projects.find((entry) => entry.id === projectId);
    if (!stored) return;
    const snapshot = parametersToJson(stored.parameters);
    const key = `${stored.id}\n${snapshot}`;
    const owed = afterSave.current !== null || (stored.thumbnail === undefined && !tried.current.has(key));
    if (!owed || shown !== snapshot || !shows(snapshot)) return;
    const fromSave = afterSave.current !== null;
    afterSave.current = null;
    tried.current.add(key);
    const thumbnail = viewportRef.current?.captureThumbnail() ?? null;
    if (!thumbnail) return;
    try {
      onProjectsChange(replaceThumbnail(projects, stored.id, thumbnail));
    } catch (failure) {
      // Told as the save's own failure; a picture the user did not ask for just stays untaken.
      if (fromSave) onFailure(failure);
    }
  }, [editorOpen, generation, parameters, projects, currentProjectId, shows, viewportRef, onProjectsChange, onFailure]);

  return { pictureOf, saved };
}
