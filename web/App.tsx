// The studio's root: the one design being edited, the saved projects, the appearance, the three views
// and the flows that open, save, duplicate, delete and export designs.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Settings } from 'lucide-react';
import { Brand } from './Brand';
import { ConfirmDialog } from './ConfirmDialog';
import { ControlPanel } from './editor/ControlPanel';
import { EditorTopBar } from './editor/EditorTopBar';
import { MetricsPanel } from './editor/MetricsPanel';
import { Stage } from './editor/Stage';
import { SettingsDialog } from './appearance/SettingsDialog';
import { storeTheme, themeStyle } from './appearance/theme';
import { exportMesh, type ExportFormat } from './export/export-mesh';
import {
  defaultParameters,
  parametersToJson,
  type BodyMode,
  type DesignParameters,
  type ParameterKey,
  type SeamPattern,
  type SurfacePattern,
} from './model/parameters';
import { changeMode, changePattern, changeSeamPattern, currentTemplate } from './model/rules';
import { applyTemplate, type DesignTemplate } from './model/templates';
import { ProjectsDashboard } from './projects/ProjectsDashboard';
import { SaveProjectDialog } from './projects/SaveProjectDialog';
import { TemplatePicker } from './projects/TemplatePicker';
import {
  deleteProject,
  loadProjects,
  loadTheme,
  saveProject,
  untitledProjectName,
  type ProjectList,
  type ProjectRecord,
  type ThemeRecord,
} from './projects/storage';
import { useGeneration } from './useGeneration';
import type { PreviewViewportHandle } from './viewport/PreviewViewport';

/** Which view fills the window. */
export type StudioView = 'projects' | 'templates' | 'editor';

export const noticeDurationMs = 3500;

/** The JSON text of a record with its keys in the record's own order. */
export function snapshotOf(parameters: Readonly<DesignParameters>): string {
  return parametersToJson(parameters);
}

/** The text of a failure: its message, or the thrown value's text when it carries none. */
export function failureMessage(failure: unknown): string {
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return String(failure);
}

/** The name a design opened from a template starts with. */
export function untitledName(template: DesignTemplate): string {
  return template.id === 'stand' ? 'Untitled ball stand' : `Untitled ${template.name.toLowerCase()} ball`;
}

interface PendingQuestion {
  question: string;
  answer: (yes: boolean) => void;
}

export function App() {
  // Start-up order: the project list (its one-time migration writes here), then the appearance.
  const [projects, setProjects] = useState<ProjectList>(() => loadProjects());
  const [appearance, setAppearance] = useState<ThemeRecord>(() => loadTheme());
  const [view, setView] = useState<StudioView>('projects');
  const [parameters, setParameters] = useState<DesignParameters>(() => ({ ...defaultParameters }));
  const [currentProjectId, setCurrentProjectId] = useState<string | null>(null);
  const [projectName, setProjectName] = useState(untitledProjectName);
  const [savedSnapshot, setSavedSnapshot] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [exportingFormat, setExportingFormat] = useState<ExportFormat | null>(null);
  const [saveDialogOpen, setSaveDialogOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [settingsSection, setSettingsSection] = useState('appearance');
  const [pendingQuestion, setPendingQuestion] = useState<PendingQuestion | null>(null);
  const viewportRef = useRef<PreviewViewportHandle | null>(null);

  const status = useGeneration(parameters, view === 'editor');
  const isDirty = useMemo(() => savedSnapshot === null || savedSnapshot !== snapshotOf(parameters), [savedSnapshot, parameters]);
  const template = useMemo(() => currentTemplate(parameters), [parameters]);

  // The flows that wait (delete, export) read the state of the moment they go on, not of their start.
  const latest = useRef({ projects, currentProjectId });
  latest.current = { projects, currentProjectId };
  const exporting = useRef(false);

  // Written after the first display and after every change; a refused write keeps the colours applied.
  useEffect(() => {
    storeTheme(appearance);
  }, [appearance]);

  // Each new notice text shows for its own full time; the same text again does not restart it.
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNotice(null), noticeDurationMs);
    return () => clearTimeout(timer);
  }, [notice]);

  const updateParameter = useCallback(<K extends ParameterKey>(key: K, value: DesignParameters[K]) => {
    setParameters((previous) => ({ ...previous, [key]: value }));
  }, []);
  const onModeChange = useCallback((mode: BodyMode) => setParameters((previous) => changeMode(previous, mode)), []);
  const onPatternChange = useCallback((pattern: SurfacePattern) => setParameters((previous) => changePattern(previous, pattern)), []);
  const onSeamPatternChange = useCallback(
    (seamPattern: SeamPattern) => setParameters((previous) => changeSeamPattern(previous, seamPattern)),
    [],
  );

  const openSettings = useCallback((section = 'appearance') => {
    setSettingsSection(section);
    setSettingsOpen(true);
  }, []);

  const ask = (question: string) =>
    new Promise<boolean>((resolve) => {
      setPendingQuestion({
        question,
        answer: (yes) => {
          setPendingQuestion(null);
          resolve(yes);
        },
      });
    });

  const handleOpenTemplate = (chosen: DesignTemplate) => {
    setParameters(applyTemplate(chosen, appearance.defaultBallColor));
    setCurrentProjectId(null);
    setProjectName(untitledName(chosen));
    setSavedSnapshot(null);
    setView('editor');
    setNotice(`${chosen.name} template opened.`);
  };

  const handleOpenProject = (project: ProjectRecord) => {
    setParameters({ ...project.parameters });
    setCurrentProjectId(project.id);
    setProjectName(project.name);
    setSavedSnapshot(snapshotOf(project.parameters));
    setView('editor');
    setNotice(`Opened “${project.name}”.`);
  };

  const handleSaveProject = (name: string = projectName) => {
    // The viewport keeps the last good mesh, which belongs to another design until this one is built.
    const thumbnail = status.state === 'ready' ? (viewportRef.current?.captureThumbnail() ?? null) : null;
    let saved;
    try {
      saved = saveProject(projects, name, parameters, currentProjectId, thumbnail);
    } catch (failure) {
      setNotice(failureMessage(failure));
      return;
    }
    setProjects(saved.projects);
    setCurrentProjectId(saved.project.id);
    setProjectName(saved.project.name);
    setSavedSnapshot(snapshotOf(saved.project.parameters));
    setSaveDialogOpen(false);
    setNotice(`Saved “${saved.project.name}”.`);
  };

  const handleSaveClick = () => {
    if (currentProjectId) handleSaveProject(projectName);
    else setSaveDialogOpen(true);
  };

  const handleDuplicateProject = (project: ProjectRecord) => {
    try {
      const copy = saveProject(projects, `${project.name} copy`, project.parameters, null, project.thumbnail ?? null);
      setProjects(copy.projects);
      setNotice(`Created “${copy.project.name}”.`);
    } catch (failure) {
      setNotice(failureMessage(failure));
    }
  };

  const handleDeleteProject = async (projectId: string) => {
    const project = latest.current.projects.find((entry) => entry.id === projectId);
    if (!project) return;
    if (!(await ask(`Delete “${project.name}” from your saved projects?`))) return;
    let remaining: ProjectList;
    try {
      remaining = deleteProject(latest.current.projects, projectId);
    } catch (failure) {
      setNotice(failureMessage(failure));
      return;
    }
    setProjects(remaining);
    if (latest.current.currentProjectId === projectId) {
      setCurrentProjectId(null);
      setSavedSnapshot(null);
    }
    setNotice('Project deleted.');
  };

  const handleExport = async (format: ExportFormat) => {
    const { ball, state } = status;
    if (!ball || state !== 'ready' || exporting.current) return;
    exporting.current = true;
    setExportingFormat(format);
    setNotice(null);
    try {
      const written = await exportMesh(ball, format, parameters.designKind === 'stand' ? 'stand' : 'ball');
      if (written) setNotice(`${format.toUpperCase()} exported successfully.`);
    } catch (failure) {
      setNotice(failureMessage(failure));
    } finally {
      exporting.current = false;
      setExportingFormat(null);
    }
  };

  return (
    <div className={`app-shell view-${view}`} style={themeStyle(appearance)}>
      {view !== 'editor' && (
        <header className="home-topbar">
          <Brand />
          <nav>
            <button type="button" className={view === 'projects' ? 'is-active' : undefined} onClick={() => setView('projects')}>
              Projects
            </button>
            <button type="button" className={view === 'templates' ? 'is-active' : undefined} onClick={() => setView('templates')}>
              Design new
            </button>
          </nav>
          <button type="button" className="icon-action" aria-label="Open settings" title="Settings" onClick={() => openSettings()}>
            <Settings size={17} />
          </button>
        </header>
      )}
      {view === 'projects' && (
        <ProjectsDashboard
          projects={projects}
          onCreate={() => setView('templates')}
          onOpen={handleOpenProject}
          onDuplicate={handleDuplicateProject}
          onDelete={(id) => void handleDeleteProject(id)}
        />
      )}
      {view === 'templates' && <TemplatePicker onBack={() => setView('projects')} onSelect={handleOpenTemplate} />}
      {view === 'editor' && (
        <>
          <EditorTopBar
            status={status}
            projectName={projectName}
            isDirty={isDirty}
            exportingFormat={exportingFormat}
            onBack={() => setView('projects')}
            onOpenSaveDialog={() => setSaveDialogOpen(true)}
            onSave={handleSaveClick}
            onOpenSettings={() => openSettings()}
            onExport={(format) => void handleExport(format)}
          />
          <main className="workspace">
            <ControlPanel
              parameters={parameters}
              onUpdate={updateParameter}
              onModeChange={onModeChange}
              onPatternChange={onPatternChange}
              onSeamPatternChange={onSeamPatternChange}
              onNotice={setNotice}
            />
            <Stage parameters={parameters} status={status} currentTemplate={template} viewportRef={viewportRef} />
            <MetricsPanel parameters={parameters} status={status} currentTemplate={template} />
          </main>
        </>
      )}
      {saveDialogOpen && (
        <SaveProjectDialog initialName={projectName} onSave={(name) => handleSaveProject(name)} onCancel={() => setSaveDialogOpen(false)} />
      )}
      {settingsOpen && (
        <SettingsDialog
          appearance={appearance}
          initialTab={settingsSection}
          onAppearanceChange={setAppearance}
          onClose={() => setSettingsOpen(false)}
        />
      )}
      {pendingQuestion && (
        <ConfirmDialog question={pendingQuestion.question} confirmLabel="Delete" cancelLabel="Cancel" onAnswer={pendingQuestion.answer} />
      )}
      {notice && <div className="toast">{notice}</div>}
    </div>
  );
}
