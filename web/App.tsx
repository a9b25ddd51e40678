// The studio's root: the one design being edited, the saved projects, the appearance, the three views
// and the flows that open, save, duplicate, delete and export designs.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Settings } from 'lucide-react';
import { Brand } from './Brand';
import { focusIsLost, useFocusFallback } from './controls/focus-fallback';
import { focusablesIn } from './controls/modal-focus';
import { ConfirmDialog } from './ConfirmDialog';
import { ControlPanel } from './editor/ControlPanel';
import { EditorTopBar } from './editor/EditorTopBar';
import type { NoticeTone } from './editor/notice';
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
import { useGeneration, type Generation } from './useGeneration';
import { useProjectThumbnail } from './projects/useProjectThumbnail';
import type { PreviewViewportHandle } from './viewport/PreviewViewport';
import type { GenerationResult } from '../worker/protocol';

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

/** The toast's text and how it is announced. */
interface Notice {
  text: string;
  tone: NoticeTone;
}

/** Where the keyboard lands when a view comes up and the control that led there is gone. */
function landingControl(shell: HTMLElement, view: StudioView, currentProjectId: string | null): HTMLElement | null {
  const first = (selector: string) => {
    const scope = shell.querySelector(selector);
    return scope ? (focusablesIn(scope)[0] ?? null) : null;
  };
  if (view === 'editor') return first('.control-panel') ?? first('.editor-topbar');
  if (view === 'templates') return first('.template-grid') ?? first('.template-page');
  const cards = Array.from(shell.querySelectorAll<HTMLElement>('.dashboard-card'));
  const current = currentProjectId === null ? -1 : cards.findIndex((card) => card.dataset.projectId === currentProjectId);
  return (current >= 0 ? focusablesIn(cards[current])[0] : null) ?? first('.dashboard-projects');
}

/** After a card left the list: the same control of the card now in its place, else the list's first control. */
function controlAfterRemoval(shell: HTMLElement, index: number, control: number): HTMLElement | null {
  const cards = Array.from(shell.querySelectorAll<HTMLElement>('.dashboard-card'));
  const card = cards[Math.min(index, cards.length - 1)];
  if (card) {
    const controls = focusablesIn(card);
    return controls[Math.min(control, controls.length - 1)] ?? null;
  }
  const list = shell.querySelector('.dashboard-projects');
  return list ? (focusablesIn(list)[0] ?? null) : null;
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
  const [notice, setNoticeState] = useState<Notice | null>(null);
  const [exportingFormat, setExportingFormat] = useState<ExportFormat | null>(null);
  const [saveDialogOpen, setSaveDialogOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [settingsSection, setSettingsSection] = useState('appearance');
  const [pendingQuestion, setPendingQuestion] = useState<PendingQuestion | null>(null);
  // The last good mesh when another design was opened: it belongs to that other design, so neither
  // the stage nor the figures show it.
  const [previousDesignBall, setPreviousDesignBall] = useState<GenerationResult | null>(null);
  const viewportRef = useRef<PreviewViewportHandle | null>(null);
  const shellRef = useRef<HTMLDivElement>(null);
  const focusLater = useFocusFallback();

  const generation = useGeneration(parameters, view === 'editor');
  const status: Generation = useMemo(
    () =>
      generation.ball !== null && generation.ball === previousDesignBall ? { ...generation, ball: null, builtFrom: null } : generation,
    [generation, previousDesignBall],
  );
  // Once the opened design has its own mesh, the one before is let go.
  useEffect(() => {
    if (previousDesignBall !== null && generation.ball !== previousDesignBall) setPreviousDesignBall(null);
  }, [generation.ball, previousDesignBall]);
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
  const setNotice = useCallback((text: string | null, tone: NoticeTone = 'status') => {
    setNoticeState((shown) => {
      if (!text) return null;
      return shown && shown.text === text && shown.tone === tone ? shown : { text, tone };
    });
  }, []);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNoticeState(null), noticeDurationMs);
    return () => clearTimeout(timer);
  }, [notice]);

  // A view that replaces the one holding the focus takes it on its first control.
  const shownView = useRef(view);
  useLayoutEffect(() => {
    if (shownView.current === view) return;
    shownView.current = view;
    const shell = shellRef.current;
    if (shell && focusIsLost()) landingControl(shell, view, latest.current.currentProjectId)?.focus();
  }, [view]);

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
    setPreviousDesignBall(generation.ball);
    setParameters(applyTemplate(chosen, appearance.defaultBallColor));
    setCurrentProjectId(null);
    setProjectName(untitledName(chosen));
    setSavedSnapshot(null);
    setView('editor');
    setNotice(`${chosen.name} template opened.`);
  };

  const handleOpenProject = (project: ProjectRecord) => {
    setPreviousDesignBall(generation.ball);
    setParameters({ ...project.parameters });
    setCurrentProjectId(project.id);
    setProjectName(project.name);
    setSavedSnapshot(snapshotOf(project.parameters));
    setView('editor');
    setNotice(`Opened “${project.name}”.`);
  };

  const showFailure = useCallback((failure: unknown) => setNotice(failureMessage(failure), 'alert'), [setNotice]);
  const thumbnails = useProjectThumbnail({
    editorOpen: view === 'editor',
    generation: status,
    parameters,
    projects,
    currentProjectId,
    viewportRef,
    onProjectsChange: setProjects,
    onFailure: showFailure,
  });

  const handleSaveProject = (name: string = projectName) => {
    // Only a picture of this design's own build; none while it is being built.
    const thumbnail = thumbnails.pictureOf(parameters);
    let saved;
    try {
      saved = saveProject(projects, name, parameters, currentProjectId, thumbnail);
    } catch (failure) {
      setNotice(failureMessage(failure), 'alert');
      return;
    }
    setProjects(saved.projects);
    setCurrentProjectId(saved.project.id);
    setProjectName(saved.project.name);
    setSavedSnapshot(snapshotOf(saved.project.parameters));
    setSaveDialogOpen(false);
    setNotice(`Saved “${saved.project.name}”.`);
    thumbnails.saved(saved.project, thumbnail !== null);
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
      setNotice(failureMessage(failure), 'alert');
    }
  };

  const handleDeleteProject = async (projectId: string) => {
    const project = latest.current.projects.find((entry) => entry.id === projectId);
    if (!project) return;
    // The card's control that asked, so that the card taking its place offers the same one.
    const asking = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!(await ask(`Delete “${project.name}” from your saved projects?`))) return;
    let remaining: ProjectList;
    try {
      remaining = deleteProject(latest.current.projects, projectId);
    } catch (failure) {
      setNotice(failureMessage(failure), 'alert');
      return;
    }
    const index = latest.current.projects.findIndex((entry) => entry.id === projectId);
    const card = asking?.closest<HTMLElement>('.dashboard-card');
    const control = card && asking ? focusablesIn(card).indexOf(asking) : -1;
    focusLater(() => (shellRef.current ? controlAfterRemoval(shellRef.current, index, Math.max(0, control)) : null));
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
    // The buttons are disabled while the export runs, which takes the focus off the one pressed.
    const pressed = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    setExportingFormat(format);
    setNotice(null);
    try {
      const written = await exportMesh(ball, format, parameters.designKind === 'stand' ? 'stand' : 'ball');
      if (written) setNotice(`${format.toUpperCase()} exported successfully.`);
    } catch (failure) {
      setNotice(failureMessage(failure), 'alert');
    } finally {
      exporting.current = false;
      if (pressed) focusLater(() => (pressed.isConnected ? pressed : null));
      setExportingFormat(null);
    }
  };

  return (
    <div ref={shellRef} className={`app-shell view-${view}`} style={themeStyle(appearance)}>
      {view !== 'editor' && (
        <header className="home-topbar">
          <Brand />
          <nav>
            <button
              type="button"
              className={view === 'projects' ? 'is-active' : undefined}
              aria-current={view === 'projects' ? 'page' : undefined}
              onClick={() => setView('projects')}
            >
              Projects
            </button>
            <button
              type="button"
              className={view === 'templates' ? 'is-active' : undefined}
              aria-current={view === 'templates' ? 'page' : undefined}
              onClick={() => setView('templates')}
            >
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
            onBack={() => {
              setSaveDialogOpen(false);
              setView('projects');
            }}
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
      {saveDialogOpen && view === 'editor' && (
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
      {/* The two live regions stay in the page so that every notice placed in them is announced. */}
      <div className="notice-region" role="status" aria-live="polite">
        {notice?.tone === 'status' && <div className="toast">{notice.text}</div>}
      </div>
      <div className="notice-region" role="alert">
        {notice?.tone === 'alert' && <div className="toast">{notice.text}</div>}
      </div>
    </div>
  );
}
