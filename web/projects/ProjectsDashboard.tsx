// The dashboard of saved projects: the first view at start.
import type { CSSProperties } from 'react';
import { Clock3, Copy, FolderOpen, Plus, Trash2 } from 'lucide-react';
import { findTemplate } from '../model/templates';
import type { ProjectList, ProjectRecord } from './storage';

export interface ProjectsDashboardProps {
  /** Newest first, shown in that order. */
  projects: ProjectList;
  onCreate: () => void;
  onOpen: (project: ProjectRecord) => void;
  onDuplicate: (project: ProjectRecord) => void;
  onDelete: (projectId: string) => void;
}

/**
 * The date of an ISO 8601 time in the local time zone and the user's locale: day, abbreviated
 * month and year in the locale's own order. A stamp that is not a valid time gives an empty text.
 */
export function formatProjectDate(stamp: unknown): string {
  if (typeof stamp !== 'string') return '';
  const time = new Date(stamp);
  if (Number.isNaN(time.getTime())) return '';
  return new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', year: 'numeric' }).format(time);
}

function ProjectPreview({ project }: { project: ProjectRecord }) {
  const { designKind, pattern, seamPattern } = project.parameters;
  if (project.thumbnail) return <img src={project.thumbnail} alt="" />;
  return (
    <span className={`project-orb design-${designKind} pattern-${pattern} seam-${seamPattern}`}>
      <i />
    </span>
  );
}

function ProjectCard({ project, onOpen, onDuplicate, onDelete }: { project: ProjectRecord } & Omit<ProjectsDashboardProps, 'projects' | 'onCreate'>) {
  const { name } = project;
  return (
    <article className="dashboard-card" data-project-id={project.id}>
      <button
        type="button"
        className="dashboard-preview"
        aria-label={`Open ${name}`}
        style={{ '--ball-color': project.parameters.ballColor } as CSSProperties}
        onClick={() => onOpen(project)}
      >
        <ProjectPreview project={project} />
      </button>
      <div className="dashboard-card-body">
        <div>
          <strong>{name}</strong> <span>{findTemplate(project.parameters.template).name}</span>
        </div>
        <small>
          <Clock3 size={12} />
          {formatProjectDate(project.updatedAt)}
        </small>
        <div className="dashboard-card-actions">
          <button type="button" onClick={() => onOpen(project)}>
            Open design
          </button>
          <button type="button" title="Duplicate" aria-label={`Duplicate ${name}`} onClick={() => onDuplicate(project)}>
            <Copy size={15} />
          </button>
          <button type="button" title="Delete" aria-label={`Delete ${name}`} onClick={() => onDelete(project.id)}>
            <Trash2 size={15} />
          </button>
        </div>
      </div>
    </article>
  );
}

export function ProjectsDashboard({ projects, onCreate, onOpen, onDuplicate, onDelete }: ProjectsDashboardProps) {
  return (
    <main className="dashboard">
      <section className="dashboard-heading">
        <div>
          <span>Your workspace</span>
          <h1>Projects</h1>
          <p>Continue a saved design or start a new printable model.</p>
        </div>
        <button type="button" className="design-new-button" onClick={onCreate}>
          <Plus size={18} />
          Design new
        </button>
      </section>
      <section className="dashboard-projects" aria-label="Saved projects">
        <button type="button" className="new-design-card" onClick={onCreate}>
          <span>
            <Plus size={24} />
          </span>
          <strong>Design new</strong>
          <span>Choose a ball template, blank canvas, or fitted stand</span>
        </button>
        {projects.map((project) => (
          <ProjectCard key={project.id} project={project} onOpen={onOpen} onDuplicate={onDuplicate} onDelete={onDelete} />
        ))}
      </section>
      {projects.length === 0 && (
        <section className="dashboard-empty">
          <FolderOpen size={18} />
          Saved projects will appear here.
        </section>
      )}
    </main>
  );
}
