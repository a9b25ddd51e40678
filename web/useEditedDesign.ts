// The one design being edited and the project it belongs to: the record, its one-key and rule
// setters, the project's id and name, and whether the design differs from the one last opened or saved.
import { useCallback, useMemo, useRef, useState } from 'react';
import {
  defaultParameters,
  parametersToJson,
  type BodyMode,
  type DesignParameters,
  type ParameterKey,
  type SeamPattern,
  type SurfacePattern,
} from './model/parameters';
import { changeMode, changePattern, changeSeamPattern } from './model/rules';
import { untitledProjectName, type ProjectRecord } from './projects/storage';

/** The JSON text of a record with its keys in the record's own order. */
export function snapshotOf(parameters: Readonly<DesignParameters>): string {
  return parametersToJson(parameters);
}

export interface EditedDesign {
  parameters: DesignParameters;
  /** Id of the stored project the design belongs to; none for a design not saved yet. */
  currentProjectId: string | null;
  projectName: string;
  /** True when the design was never saved or differs from its last opened or saved form. */
  isDirty: boolean;
  updateParameter: <K extends ParameterKey>(key: K, value: DesignParameters[K]) => void;
  changeMode: (mode: BodyMode) => void;
  changePattern: (pattern: SurfacePattern) => void;
  changeSeamPattern: (seamPattern: SeamPattern) => void;
  /** Starts editing a design that belongs to no project yet. */
  startUnsaved: (parameters: DesignParameters, name: string) => void;
  /** Starts editing a stored project, or takes over one just saved: its design counts as saved. */
  takeProject: (project: ProjectRecord, parameters?: DesignParameters) => void;
  /** The project of that id is gone: the design belongs to none and counts as unsaved. */
  forgetProject: (projectId: string) => void;
}

export function useEditedDesign(): EditedDesign {
  const [parameters, setParameters] = useState<DesignParameters>(() => ({ ...defaultParameters }));
  const [currentProjectId, setCurrentProjectId] = useState<string | null>(null);
  const [projectName, setProjectName] = useState(untitledProjectName);
  const [savedSnapshot, setSavedSnapshot] = useState<string | null>(null);
  const isDirty = useMemo(() => savedSnapshot === null || savedSnapshot !== snapshotOf(parameters), [savedSnapshot, parameters]);

  // Several calls in one event apply one after the other, each on the result of the one before.
  const updateParameter = useCallback(<K extends ParameterKey>(key: K, value: DesignParameters[K]) => {
    setParameters((previous) => ({ ...previous, [key]: value }));
  }, []);
  const onModeChange = useCallback((mode: BodyMode) => setParameters((previous) => changeMode(previous, mode)), []);
  const onPatternChange = useCallback((pattern: SurfacePattern) => setParameters((previous) => changePattern(previous, pattern)), []);
  const onSeamPatternChange = useCallback(
    (seamPattern: SeamPattern) => setParameters((previous) => changeSeamPattern(previous, seamPattern)),
    [],
  );

  const startUnsaved = useCallback((opened: DesignParameters, name: string) => {
    setParameters(opened);
    setCurrentProjectId(null);
    setProjectName(name);
    setSavedSnapshot(null);
  }, []);
  const takeProject = useCallback((project: ProjectRecord, opened?: DesignParameters) => {
    if (opened) setParameters(opened);
    setCurrentProjectId(project.id);
    setProjectName(project.name);
    setSavedSnapshot(snapshotOf(project.parameters));
  }, []);
  // Read when a flow that waited goes on, so it sees the project of that moment.
  const latestProjectId = useRef(currentProjectId);
  latestProjectId.current = currentProjectId;
  const forgetProject = useCallback((projectId: string) => {
    if (latestProjectId.current !== projectId) return;
    setCurrentProjectId(null);
    setSavedSnapshot(null);
  }, []);

  return {
    parameters,
    currentProjectId,
    projectName,
    isDirty,
    updateParameter,
    changeMode: onModeChange,
    changePattern: onPatternChange,
    changeSeamPattern: onSeamPatternChange,
    startUnsaved,
    takeProject,
    forgetProject,
  };
}
