// @vitest-environment jsdom
import { act, useImperativeHandle } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GenerationReply, GenerationRequest, GenerationResult } from '../worker/protocol';
import { click, render, typeInto, type Rendered } from './controls/dom-testing';
import type { ControlPanelProps } from './editor/ControlPanel';
import type { StageProps } from './editor/Stage';
import { applyTemplate, findTemplate, templateCatalog } from './model/templates';
import type { ProjectRecord } from './projects/storage';
import { App } from './App';
import { failureMessage } from './notices';
import { snapshotOf } from './useEditedDesign';

// The shell's flows under jsdom. The stage (WebGL) and the export's file writing are replaced here;
// the generation client runs for real against a scripted worker.

const fakes = vi.hoisted(() => ({
  picture: 'data:image/webp;base64,TkVX' as string | null,
  panel: null as ControlPanelProps | null,
  exportMesh: null as unknown as ReturnType<typeof vi.fn>,
  stageBall: undefined as unknown,
}));

vi.mock('./editor/Stage', () => ({
  Stage({ viewportRef, status }: StageProps) {
    fakes.stageBall = status.ball;
    useImperativeHandle(viewportRef, () => ({ captureThumbnail: () => fakes.picture }), []);
    return <section className="stage" />;
  },
}));

vi.mock('./editor/ControlPanel', () => ({
  ControlPanel(props: ControlPanelProps) {
    fakes.panel = props;
    return <aside className="control-panel" />;
  },
}));

vi.mock('./export/export-mesh', async (original) => {
  fakes.exportMesh = vi.fn();
  return { ...(await original<typeof import('./export/export-mesh')>()), exportMesh: fakes.exportMesh };
});

class ScriptedWorker {
  static all: ScriptedWorker[] = [];
  posted: GenerationRequest[] = [];
  terminated = false;
  private readonly listeners: ((event: { data: GenerationReply }) => void)[] = [];
  constructor() {
    ScriptedWorker.all.push(this);
  }
  postMessage(request: GenerationRequest) {
    this.posted.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  addEventListener(type: string, listener: (event: { data: GenerationReply }) => void) {
    if (type === 'message') this.listeners.push(listener);
  }
  /** Answers the latest request with a mesh. */
  succeed() {
    const { id } = this.posted[this.posted.length - 1];
    this.reply({ id, ok: true, result: meshResult() });
  }
  /** Answers the latest request with a failure. */
  fail(error: string) {
    const { id } = this.posted[this.posted.length - 1];
    this.reply({ id, ok: false, error });
  }
  private reply(data: GenerationReply) {
    act(() => this.listeners.forEach((listener) => listener({ data })));
  }
}

function meshResult(): GenerationResult {
  return {
    positions: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]),
    indices: new Uint32Array([0, 1, 2]),
    previewPositions: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]),
    previewIndices: new Uint32Array([0, 1, 2]),
    previewNormals: new Float32Array([0, 0, 1, 0, 0, 1, 0, 0, 1]),
    triangleMaterials: new Uint8Array([0]),
    previewTriangleMaterials: new Uint8Array([0]),
    color: '#7fa84f',
    detailColor: '#f2f1ea',
    markingColor: '#20231f',
    colorMode: 'multi',
    stats: {
      vertices: 3,
      triangles: 1,
      volume: 1,
      surfaceArea: 1,
      genus: 0,
      watertight: true,
      nonManifoldEdges: 0,
      components: 1,
      componentVolumes: [1],
      buildTimeMs: 1,
      dimensions: [1, 1, 1],
      warnings: [],
    },
  };
}

const latestWorker = () => ScriptedWorker.all[ScriptedWorker.all.length - 1];
const liveWorkers = () => ScriptedWorker.all.filter((worker) => !worker.terminated);

let view: Rendered | undefined;

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('Worker', ScriptedWorker);
  ScriptedWorker.all = [];
  fakes.picture = 'data:image/webp;base64,TkVX';
  fakes.panel = null;
  fakes.exportMesh.mockReset();
  localStorage.clear();
});

afterEach(() => {
  view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const q = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const all = <T extends Element = HTMLElement>(selector: string) => Array.from(document.querySelectorAll<T>(selector));
function button(name: string, within: ParentNode = document): HTMLButtonElement {
  const found = Array.from(within.querySelectorAll<HTMLButtonElement>('button')).find(
    (b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name,
  );
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const toast = () => q('.toast')?.textContent ?? null;
const saveState = () => q('.project-title i')!.textContent;
const cardNames = () => all('.dashboard-card-body strong').map((e) => e.textContent);
const storedNames = () => (JSON.parse(localStorage.getItem('brivel.projects.v2') ?? '[]') as ProjectRecord[]).map((p) => p.name);
const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
/** Lets awaited promises settle. */
const settle = () => act(async () => {});

function project(id: string, name: string, template = 'golf', extra: Partial<ProjectRecord> = {}): ProjectRecord {
  return {
    id,
    name,
    parameters: applyTemplate(findTemplate(template), '#123456'),
    createdAt: '2026-01-30T09:05:00.000Z',
    updatedAt: '2026-01-31T09:05:00.000Z',
    ...extra,
  };
}

function start(projects: ProjectRecord[] = []) {
  if (projects.length > 0) localStorage.setItem('brivel.projects.v2', JSON.stringify(projects));
  view = render(<App />);
}

function openTemplate(name: string) {
  click(button('Design new', q('.home-topbar')!));
  click(all<HTMLButtonElement>('.template-grid > button').find((b) => b.querySelector('strong')!.textContent === name)!);
}

/** Opens the editor on a template and lets its first build finish. */
function editTemplate(name: string) {
  openTemplate(name);
  advance(320);
  latestWorker().succeed();
}

function refuseProjectWrites() {
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    if (key === 'brivel.projects.v2') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    setItem.call(this, key, value);
  });
}

describe('start-up', () => {
  it('shows the dashboard, starts no worker and stores the appearance it loaded', () => {
    localStorage.setItem('brivel.appearance.v1', JSON.stringify({ accentColor: '#ffffff', textColor: 5 }));
    start();
    expect(q('.app-shell')!.className).toBe('app-shell view-projects');
    expect(q('.dashboard')).not.toBeNull();
    expect(ScriptedWorker.all).toEqual([]);
    expect(JSON.parse(localStorage.getItem('brivel.appearance.v1')!)).toEqual({
      interfaceColor: '#f4f5f2',
      textColor: '#1c211b',
      mutedTextColor: '#72786f',
      accentColor: '#ffffff',
      defaultBallColor: '#7fa84f',
    });
    expect(q<HTMLElement>('.app-shell')!.style.getPropertyValue('--accent-text')).toBe('#171a15');
    expect(localStorage.getItem('brivel.projects.v2')).toBeNull();
  });

  it('switches between the dashboard and the picker from the home top bar', () => {
    start();
    const nav = q('.home-topbar nav')!;
    click(button('Design new', nav));
    expect(q('.app-shell')!.className).toBe('app-shell view-templates');
    expect(q('.home-topbar .is-active')!.textContent).toBe('Design new');
    click(button('Projects', nav));
    expect(q('.home-topbar .is-active')!.textContent).toBe('Projects');
    click(q('.new-design-card'));
    click(q('.back-link'));
    expect(q('.dashboard')).not.toBeNull();
  });
});

describe('opening a template', () => {
  it.each([
    ['Tennis', 'Untitled tennis ball'],
    ['Massage ball', 'Untitled massage ball ball'],
    ['Ball stand', 'Untitled ball stand'],
    ['Full creativity', 'Untitled full creativity ball'],
  ])('%s opens as “%s”, unsaved, with its notice', (name, projectName) => {
    start();
    openTemplate(name);
    expect(q('.app-shell')!.className).toBe('app-shell view-editor');
    expect(q('.home-topbar')).toBeNull();
    expect(q('.project-title span')!.textContent).toBe(projectName);
    expect(saveState()).toBe('Unsaved');
    expect(toast()).toBe(`${name} template opened.`);
  });

  it('gives the blank canvas the appearance’s default ball colour', () => {
    localStorage.setItem('brivel.appearance.v1', JSON.stringify({ defaultBallColor: '#abcdef' }));
    start();
    openTemplate('Full creativity');
    advance(320);
    expect(latestWorker().posted[0].parameters.ballColor).toBe('#abcdef');
    expect(fakes.panel!.parameters).toEqual(applyTemplate(templateCatalog[0], '#abcdef'));
  });
});

describe('generation while the editor is shown', () => {
  it('starts one worker on opening, builds after the quiet period and stops it on leaving', () => {
    start();
    openTemplate('Golf');
    expect(liveWorkers()).toHaveLength(1);
    expect(button('Export STL').disabled).toBe(true);
    advance(319);
    expect(latestWorker().posted).toEqual([]);
    advance(1);
    expect(latestWorker().posted.map((r) => r.id)).toEqual([1]);
    latestWorker().succeed();
    expect(button('Export STL').disabled).toBe(false);
    click(button('Projects', q('.project-actions')!));
    expect(liveWorkers()).toEqual([]);
    openTemplate('Tennis');
    expect(liveWorkers()).toHaveLength(1);
    expect(ScriptedWorker.all).toHaveLength(2);
    expect(button('Export STL').disabled).toBe(true);
  });

  it('applies several changes of one event each on the result of the one before', () => {
    start();
    editTemplate('Golf');
    act(() => {
      fakes.panel!.onUpdate('diameter', 90);
      fakes.panel!.onModeChange('perforated');
      fakes.panel!.onPatternChange('hexagons');
      fakes.panel!.onUpdate('wallThickness', 3);
      fakes.panel!.onSeamPatternChange('custom');
    });
    advance(320);
    const built = latestWorker().posted.at(-1)!.parameters;
    expect(built).toMatchObject({ diameter: 90, mode: 'perforated', pattern: 'hexagons', wallThickness: 3, seamPattern: 'custom' });
    // The pattern rule saw the new diameter (a 43 mm golf ball would get 6); the seam rule added its first band.
    expect(built.cellFrequency).toBe(8);
    expect(built.featureWidth).toBe(1.3);
    expect(built.customBands).toHaveLength(1);
  });
});

describe('notices', () => {
  it('hide after 3500 ms; a new text gets its own full time, the same text does not restart it', () => {
    start([project('p', 'Ball')]);
    click(button('Duplicate Ball'));
    expect(toast()).toBe('Created “Ball copy”.');
    advance(3499);
    expect(toast()).toBe('Created “Ball copy”.');
    advance(1);
    expect(toast()).toBeNull();

    click(button('Duplicate Ball'));
    advance(2000);
    click(button('Duplicate Ball copy'));
    expect(toast()).toBe('Created “Ball copy copy”.');
    advance(3499);
    expect(toast()).toBe('Created “Ball copy copy”.');
    advance(1);
    expect(toast()).toBeNull();

    openTemplate('Golf');
    advance(2000);
    act(() => fakes.panel!.onNotice('Golf template opened.'));
    advance(1500);
    expect(toast()).toBeNull();
  });
});

describe('another design opened', () => {
  const figure = (label: string) =>
    all('.metrics-panel .metric-row').find((row) => row.querySelector('span')!.textContent === label)!.querySelector('strong')!
      .textContent;

  it('shows neither the mesh nor the figures of the design before until its own first result', () => {
    start([project('a', 'First'), project('b', 'Second', 'tennis')]);
    click(button('Open First'));
    advance(320);
    latestWorker().succeed();
    expect(fakes.stageBall).not.toBeNull();
    expect(figure('Bounding size')).toBe('1 × 1 × 1');
    click(button('Projects', q('.project-actions')!));

    click(button('Open Second'));
    expect(fakes.stageBall).toBeNull();
    expect(figure('Bounding size')).toBe('—');
    expect(all<HTMLButtonElement>('.export-actions button').map((b) => b.disabled)).toEqual([true, true]);
    // Saved before its build: no picture of the other design.
    click(button('Save'));
    expect(JSON.parse(localStorage.getItem('brivel.projects.v2')!).find((p: ProjectRecord) => p.id === 'b').thumbnail).toBeUndefined();
    advance(320);
    latestWorker().fail('Refused.');
    expect(fakes.stageBall).toBeNull();
    expect(figure('Bounding size')).toBe('—');
    act(() => fakes.panel!.onUpdate('diameter', 50));
    advance(320);
    latestWorker().succeed();
    expect(fakes.stageBall).not.toBeNull();
    expect(figure('Bounding size')).toBe('1 × 1 × 1');
  });
});

describe('saving', () => {
  it('asks for a name on the first save, then saves at once; the title button always asks', () => {
    start();
    editTemplate('Golf');
    click(button('Save'));
    const input = q<HTMLInputElement>('.save-project-dialog input')!;
    expect(input.value).toBe('Untitled golf ball');
    typeInto(input, '  Dimples  ');
    click(q('.dialog-save-button'));
    expect(q('.save-project-dialog')).toBeNull();
    expect(toast()).toBe('Saved “Dimples”.');
    expect(saveState()).toBe('Saved');
    const [first] = JSON.parse(localStorage.getItem('brivel.projects.v2')!) as ProjectRecord[];
    expect(first.thumbnail).toBe('data:image/webp;base64,TkVX');

    advance(10);
    click(button('Save'));
    expect(q('.save-project-dialog')).toBeNull();
    const [again] = JSON.parse(localStorage.getItem('brivel.projects.v2')!) as ProjectRecord[];
    expect(again).toMatchObject({ id: first.id, createdAt: first.createdAt, name: 'Dimples' });

    click(q('.project-title'));
    typeInto(q('.save-project-dialog input'), 'Renamed');
    click(q('.dialog-save-button'));
    const stored = JSON.parse(localStorage.getItem('brivel.projects.v2')!) as ProjectRecord[];
    expect(stored).toHaveLength(1);
    expect(stored[0]).toMatchObject({ id: first.id, createdAt: first.createdAt, name: 'Renamed' });
    expect(q('.project-title span')!.textContent).toBe('Renamed');
  });

  it('shows "Saved" for an opened project until a change, and again when the change is undone', () => {
    const ball = project('p', 'Ball');
    start([ball]);
    click(button('Open Ball'));
    expect(toast()).toBe('Opened “Ball”.');
    expect(saveState()).toBe('Saved');
    act(() => fakes.panel!.onUpdate('diameter', 50));
    expect(saveState()).toBe('Unsaved');
    act(() => fakes.panel!.onUpdate('diameter', ball.parameters.diameter));
    expect(saveState()).toBe('Saved');
  });

  it('keeps the project’s own thumbnail when saved before its build is ready, or after a failed build', () => {
    const own = 'data:image/png;base64,T1dO';
    start([project('p', 'Ball', 'golf', { thumbnail: own })]);
    click(button('Open Ball'));
    click(button('Save'));
    expect(JSON.parse(localStorage.getItem('brivel.projects.v2')!)[0].thumbnail).toBe(own);

    advance(320);
    latestWorker().fail('Feature height and wall thickness leave no printable body.');
    click(button('Save'));
    expect(JSON.parse(localStorage.getItem('brivel.projects.v2')!)[0].thumbnail).toBe(own);

    act(() => fakes.panel!.onUpdate('diameter', 44));
    advance(320);
    latestWorker().succeed();
    click(button('Save'));
    expect(JSON.parse(localStorage.getItem('brivel.projects.v2')!)[0].thumbnail).toBe('data:image/webp;base64,TkVX');
  });
});

describe('a project saved while its build runs', () => {
  const built = 'data:image/webp;base64,QlVJTFQ=';
  const storedList = () => JSON.parse(localStorage.getItem('brivel.projects.v2')!) as ProjectRecord[];
  const storedOne = (id: string) => storedList().find((p) => p.id === id)!;
  const cardPicture = (id: string) => q<HTMLImageElement>(`.dashboard-card[data-project-id="${id}"] img`)?.src ?? null;
  const leave = () => click(button('Projects', q('.project-actions')!));

  /** Project "p" open and built, with its picture; then changed and saved again while that change builds. */
  function saveDuringBuild() {
    start([project('p', 'Ball'), project('q', 'Other', 'tennis', { updatedAt: '2026-01-30T09:05:00.000Z' })]);
    click(button('Open Ball'));
    advance(320);
    latestWorker().succeed();
    click(button('Save'));
    expect(storedOne('p').thumbnail).toBe('data:image/webp;base64,TkVX');
    act(() => fakes.panel!.onUpdate('ballColor', '#99c1f1'));
    advance(10);
    click(button('Save'));
    expect(button('Export STL').disabled).toBe(true);
    // The picture of the design before the change is not kept for the changed one.
    const saved = storedOne('p');
    expect(saved).not.toHaveProperty('thumbnail');
    expect(saved.parameters.ballColor).toBe('#99c1f1');
    fakes.picture = built;
    return saved;
  }

  it('takes its picture from that build when it is ready, changing nothing else', () => {
    const saved = saveDuringBuild();
    const other = storedOne('q');
    advance(330);
    latestWorker().succeed();
    expect(storedList()).toEqual([{ ...saved, thumbnail: built }, other]);
    expect(Object.keys(storedOne('p'))).toEqual(['id', 'name', 'parameters', 'thumbnail', 'createdAt', 'updatedAt']);
    expect(saveState()).toBe('Saved');
    expect(toast()).toBe('Saved “Ball”.');
    leave();
    expect(cardPicture('p')).toBe(built);
  });

  it('gives a first save through the dialog the picture under its new id', () => {
    start();
    openTemplate('Golf');
    click(button('Save'));
    typeInto(q('.save-project-dialog input'), 'Fresh');
    click(q('.dialog-save-button'));
    const [fresh] = storedList();
    expect(fresh.thumbnail).toBeUndefined();
    fakes.picture = built;
    advance(320);
    latestWorker().succeed();
    expect(storedList()).toEqual([{ ...fresh, thumbnail: built }]);
  });

  it.each([
    ['the design is changed after the save and its build is ready', () => {
      act(() => fakes.panel!.onUpdate('diameter', 50));
      advance(320);
      latestWorker().succeed();
    }],
    ['the build fails', () => {
      advance(320);
      latestWorker().fail('Refused.');
    }],
    ['the editor is left at once', () => {
      leave();
      expect(liveWorkers()).toEqual([]);
    }],
  ])('stores no picture when %s', (_, meanwhile) => {
    const saved = saveDuringBuild();
    meanwhile();
    expect(storedOne('p')).toEqual(saved);
    if (q('.view-editor')) leave();
    expect(cardPicture('p')).toBeNull();
  });

  it('takes the picture when the project is next opened and built as saved', () => {
    const saved = saveDuringBuild();
    leave();
    click(button('Open Ball'));
    advance(320);
    latestWorker().succeed();
    expect(storedOne('p')).toEqual({ ...saved, thumbnail: built });
    expect(saveState()).toBe('Saved');
  });

  it('leaves a picture nobody asked for untaken, without a word, when the storage refuses it', () => {
    start([project('p', 'Ball')]);
    refuseProjectWrites();
    click(button('Open Ball'));
    advance(320);
    latestWorker().succeed();
    expect(toast()).toBe('Opened “Ball”.');
    vi.restoreAllMocks();
    expect(storedOne('p')).not.toHaveProperty('thumbnail');
  });

  it('takes the picture of a design changed and changed back only from the build of the saved design', () => {
    const saved = saveDuringBuild();
    act(() => fakes.panel!.onUpdate('ballColor', '#1c71d8'));
    advance(320);
    latestWorker().succeed();
    // The stage still shows the other colour's mesh when the design is back as saved.
    fakes.picture = 'data:image/webp;base64,T1RIRVI=';
    act(() => fakes.panel!.onUpdate('ballColor', saved.parameters.ballColor));
    expect(storedOne('p')).toEqual(saved);
    fakes.picture = built;
    advance(320);
    latestWorker().succeed();
    expect(storedOne('p')).toEqual({ ...saved, thumbnail: built });
  });

  it('gives the picture to the newer save only when it saved another design', () => {
    saveDuringBuild();
    act(() => fakes.panel!.onUpdate('diameter', 50));
    advance(10);
    click(button('Save'));
    const newer = storedOne('p');
    expect(newer).toMatchObject({ parameters: { diameter: 50 } });
    expect(newer).not.toHaveProperty('thumbnail');
    advance(320);
    latestWorker().succeed();
    expect(storedOne('p')).toEqual({ ...newer, thumbnail: built });
  });

  it('shows a refused write as a failed save does, once, and keeps the list as stored', () => {
    const saved = saveDuringBuild();
    refuseProjectWrites();
    advance(330);
    latestWorker().succeed();
    expect(toast()).toBe('The quota has been exceeded.');
    advance(4000);
    // The next result of the same design does not try again.
    act(() => fakes.panel!.onUpdate('diameter', saved.parameters.diameter));
    advance(320);
    latestWorker().succeed();
    expect(toast()).toBeNull();
    expect(storedOne('p')).toEqual(saved);
    expect(saveState()).toBe('Saved');
    vi.restoreAllMocks();
    leave();
    expect(cardPicture('p')).toBeNull();
  });
});

describe('duplicating and deleting', () => {
  it('duplicates to “<name> copy” at the head of the list, leaving the editor’s design alone', () => {
    start([project('p', 'Ball', 'tennis', { thumbnail: 'data:image/png;base64,QQ==' })]);
    click(button('Duplicate Ball'));
    click(button('Duplicate Ball copy'));
    expect(cardNames()).toEqual(['Ball copy copy', 'Ball copy', 'Ball']);
    const stored = JSON.parse(localStorage.getItem('brivel.projects.v2')!) as ProjectRecord[];
    expect(stored.map((p) => p.thumbnail)).toEqual(Array(3).fill('data:image/png;base64,QQ=='));
    expect(stored[0].parameters).toEqual(stored[2].parameters);
  });

  it('deletes only after a yes to the question, which names the project', async () => {
    start([project('a', 'First'), project('b', 'Second')]);
    click(button('Delete Second'));
    expect(q('[role="alertdialog"]')!.textContent).toContain('Delete “Second” from your saved projects?');
    click(button('Cancel'));
    await settle();
    expect(q('[role="alertdialog"]')).toBeNull();
    expect(toast()).toBeNull();
    expect(cardNames()).toEqual(['First', 'Second']);
    expect(localStorage.getItem('brivel.projects.v2')).not.toBeNull();

    click(button('Delete Second'));
    click(button('Delete', q('[role="alertdialog"]')!));
    await settle();
    expect(cardNames()).toEqual(['First']);
    expect(storedNames()).toEqual(['First']);
    expect(toast()).toBe('Project deleted.');
  });
});

describe('a storage that refuses the write', () => {
  it('keeps the save dialog open and the design unsaved, and shows the error', () => {
    start([project('p', 'Kept')]);
    editTemplate('Golf');
    refuseProjectWrites();
    click(button('Save'));
    typeInto(q('.save-project-dialog input'), 'Too big');
    click(q('.dialog-save-button'));
    expect(q('.save-project-dialog')).not.toBeNull();
    expect(toast()).toBe('The quota has been exceeded.');
    expect(saveState()).toBe('Unsaved');
    click(button('Cancel saving'));
    click(button('Save'));
    expect(q<HTMLInputElement>('.save-project-dialog input')!.value).toBe('Untitled golf ball');
    click(button('Cancel saving'));
    click(button('Projects', q('.project-actions')!));
    expect(cardNames()).toEqual(['Kept']);
    expect(storedNames()).toEqual(['Kept']);
  });

  it('keeps an opened project unsaved when saving it at once fails', () => {
    start([project('p', 'Kept')]);
    click(button('Open Kept'));
    act(() => fakes.panel!.onUpdate('diameter', 50));
    refuseProjectWrites();
    click(button('Save'));
    expect(toast()).toBe('The quota has been exceeded.');
    expect(saveState()).toBe('Unsaved');
    expect(JSON.parse(localStorage.getItem('brivel.projects.v2')!)[0].parameters.diameter).not.toBe(50);
  });

  it.each([
    ['duplicate', () => click(button('Duplicate Kept'))],
    [
      'delete',
      async () => {
        click(button('Delete Kept'));
        click(button('Delete', q('[role="alertdialog"]')!));
        await settle();
      },
    ],
  ])('leaves the list as stored on %s', async (_, action) => {
    start([project('p', 'Kept')]);
    refuseProjectWrites();
    await action();
    expect(toast()).toBe('The quota has been exceeded.');
    expect(cardNames()).toEqual(['Kept']);
    expect(storedNames()).toEqual(['Kept']);
  });
});

describe('exporting', () => {
  async function exportAs(format: 'STL' | '3MF') {
    click(button(format === 'STL' ? 'Export STL' : '3MF'));
    await settle();
  }

  it.each([
    ['a written file', () => Promise.resolve(true), 'STL exported successfully.'],
    ['a cancelled dialog', () => Promise.resolve(false), null],
    ['an error', () => Promise.reject(new Error('Refused: /etc/passwd')), 'Refused: /etc/passwd'],
    ['a thrown text', () => Promise.reject('plugin:fs|write_file not allowed'), 'plugin:fs|write_file not allowed'],
    ['a thrown value without a message', () => Promise.reject({ code: 13 }), '[object Object]'],
  ])('ends %s with its notice and the buttons enabled again', async (_, outcome, notice) => {
    const role = notice === null ? null : notice.endsWith('successfully.') ? 'status' : 'alert';
    fakes.exportMesh.mockImplementation(outcome);
    start();
    editTemplate('Golf');
    advance(3500);
    await exportAs('STL');
    expect(toast()).toBe(notice);
    // A failure is announced at once, a success politely.
    expect(q('.toast')?.parentElement?.getAttribute('role') ?? null).toBe(role);
    expect(all<HTMLButtonElement>('.export-actions button').map((b) => b.disabled)).toEqual([false, false]);
    expect(fakes.exportMesh).toHaveBeenCalledWith(expect.objectContaining({ stats: expect.anything() }), 'stl', 'ball');
  });

  it('disables both buttons while one export runs, names stands as stands and says 3MF', async () => {
    let finish: (written: boolean) => void = () => {};
    fakes.exportMesh.mockImplementation(() => new Promise<boolean>((done) => (finish = done)));
    start();
    editTemplate('Ball stand');
    await exportAs('3MF');
    expect(all<HTMLButtonElement>('.export-actions button').map((b) => b.disabled)).toEqual([true, true]);
    expect(q('.export-actions .secondary-action .spin')).not.toBeNull();
    click(button('Export STL'));
    expect(fakes.exportMesh).toHaveBeenCalledTimes(1);
    expect(fakes.exportMesh).toHaveBeenCalledWith(expect.anything(), '3mf', 'stand');
    await act(async () => finish(true));
    expect(toast()).toBe('3MF exported successfully.');
    expect(all<HTMLButtonElement>('.export-actions button').map((b) => b.disabled)).toEqual([false, false]);
  });
});

describe('helpers', () => {
  it('snapshotOf tells apart records that differ only in key order', () => {
    const record = applyTemplate(templateCatalog[0], '#7fa84f');
    const { diameter, ...rest } = record;
    expect(snapshotOf({ ...record })).toBe(snapshotOf(record));
    expect(snapshotOf({ ...rest, diameter } as typeof record)).not.toBe(snapshotOf(record));
  });

  it.each([
    ['an error', new Error('Disk full'), 'Disk full'],
    ['a DOM exception', new DOMException('The quota has been exceeded.', 'QuotaExceededError'), 'The quota has been exceeded.'],
    ['a text', 'plain text', 'plain text'],
    ['a number', 42, '42'],
    ['nothing', undefined, 'undefined'],
    ['an empty message', { message: '' }, '[object Object]'],
  ])('failureMessage of %s', (_, failure, text) => {
    expect(failureMessage(failure)).toBe(text);
  });
});
