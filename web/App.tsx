// The studio's root: the shell that holds the views, the project list and the appearance, and wires
// the flows (opening, saving, the dashboard's actions, exporting, notices) to the views they serve.
import { useEffect, useRef, useState } from 'react';
import { Settings } from 'lucide-react';
import { Brand } from './Brand';
import { ConfirmDialog } from './ConfirmDialog';
import { ControlPanel } from './editor/ControlPanel';
import { EditorTopBar } from './editor/EditorTopBar';
import { MetricsPanel } from './editor/MetricsPanel';
import { Stage } from './editor/Stage';
import { SettingsDialog } from './appearance/SettingsDialog';
import { storeTheme, themeStyle } from './appearance/theme';
import { currentTemplate } from './model/rules';
import { ProjectsDashboard } from './projects/ProjectsDashboard';
import { SaveProjectDialog } from './projects/SaveProjectDialog';
import { TemplatePicker } from './projects/TemplatePicker';
import { loadProjects, loadTheme, type ProjectList, type ThemeRecord } from './projects/storage';
import { useDesignOpening } from './projects/useDesignOpening';
import { useProjectListActions } from './projects/useProjectListActions';
import { useProjectThumbnail } from './projects/useProjectThumbnail';
import { useSaveFlow } from './projects/useSaveFlow';
import { NoticeRegions, useNotices } from './notices';
import { useEditedDesign } from './useEditedDesign';
import { useExportFlow } from './useExportFlow';
import { useViewLanding, type StudioView } from './view-focus';
import { useGeneration } from './useGeneration';
import type { PreviewViewportHandle } from './viewport/PreviewViewport';

export function App() {
  // Start-up order: the project list (its one-time migration writes here), then the appearance.
  const [projects, setProjects] = useState<ProjectList>(() => loadProjects());
  const [appearance, setAppearance] = useState<ThemeRecord>(() => loadTheme());
  const [view, setView] = useState<StudioView>('projects');
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [settingsSection, setSettingsSection] = useState('appearance');
  const viewportRef = useRef<PreviewViewportHandle | null>(null);
  const shellRef = useRef<HTMLDivElement>(null);
  const { notice, setNotice, showFailure } = useNotices();

  const design = useEditedDesign();
  const { parameters } = design;
  const generation = useGeneration(parameters, view === 'editor');
  const opening = useDesignOpening({
    design,
    generation,
    defaultBallColor: appearance.defaultBallColor,
    showEditor: () => setView('editor'),
    onNotice: setNotice,
  });
  const { status } = opening;
  const thumbnails = useProjectThumbnail({
    editorOpen: view === 'editor',
    generation: status,
    parameters,
    projects,
    currentProjectId: design.currentProjectId,
    viewportRef,
    onProjectsChange: setProjects,
    onFailure: showFailure,
  });
  const saving = useSaveFlow({ design, projects, onProjectsChange: setProjects, thumbnails, onNotice: setNotice, onFailure: showFailure });
  const listActions = useProjectListActions({
    projects,
    onProjectsChange: setProjects,
    onProjectDeleted: design.forgetProject,
    shellRef,
    onNotice: setNotice,
    onFailure: showFailure,
  });
  const exporting = useExportFlow({ status, parameters, setNotice, onFailure: showFailure });
  useViewLanding(shellRef, view, design.currentProjectId);

  // Written after the first display and after every change; a refused write keeps the colours applied.
  useEffect(() => {
    storeTheme(appearance);
  }, [appearance]);

  const openSettings = (section = 'appearance') => {
    setSettingsSection(section);
    setSettingsOpen(true);
  };
  const template = currentTemplate(parameters);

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
          onOpen={opening.openProject}
          onDuplicate={listActions.duplicate}
          onDelete={(id) => void listActions.remove(id)}
        />
      )}
      {view === 'templates' && <TemplatePicker onBack={() => setView('projects')} onSelect={opening.openTemplate} />}
      {view === 'editor' && (
        <>
          <EditorTopBar
            status={status}
            projectName={design.projectName}
            isDirty={design.isDirty}
            exportingFormat={exporting.exportingFormat}
            onBack={() => {
              saving.closeDialog();
              setView('projects');
            }}
            onOpenSaveDialog={saving.openDialog}
            onSave={saving.saveClick}
            onOpenSettings={() => openSettings()}
            onExport={(format) => void exporting.exportAs(format)}
          />
          <main className="workspace">
            <ControlPanel
              parameters={parameters}
              onUpdate={design.updateParameter}
              onModeChange={design.changeMode}
              onPatternChange={design.changePattern}
              onSeamPatternChange={design.changeSeamPattern}
              onNotice={setNotice}
            />
            <Stage parameters={parameters} status={status} currentTemplate={template} viewportRef={viewportRef} />
            <MetricsPanel parameters={parameters} status={status} currentTemplate={template} />
          </main>
        </>
      )}
      {saving.dialogOpen && view === 'editor' && (
        <SaveProjectDialog initialName={design.projectName} onSave={(name) => saving.save(name)} onCancel={saving.closeDialog} />
      )}
      {settingsOpen && (
        <SettingsDialog
          appearance={appearance}
          initialTab={settingsSection}
          onAppearanceChange={setAppearance}
          onClose={() => setSettingsOpen(false)}
        />
      )}
      {listActions.question && (
        <ConfirmDialog
          question={listActions.question.question}
          confirmLabel="Delete"
          cancelLabel="Cancel"
          onAnswer={listActions.question.answer}
        />
      )}
      <NoticeRegions notice={notice} />
    </div>
  );
}
