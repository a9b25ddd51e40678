import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultParameters, type DesignParameters } from '../model/parameters';
import { toStoredParameters, upgradeStoredParameters } from '../model/normalize';
import { MemoryStorage } from './memory-storage';
import {
  appearanceKey,
  defaultTheme,
  deleteProject,
  loadProjects,
  loadTheme,
  migrationMarkerKey,
  olderProjectsKey,
  projectsKey,
  replaceThumbnail,
  saveProject,
  saveTheme,
  unreadableProjectsKeyPrefix,
  type ProjectList,
  type ThemeRecord,
} from './storage';

const now = '2026-02-03T10:20:30.400Z';
const later = '2026-02-03T11:00:00.000Z';
const png = 'data:image/png;base64,iVBORw0KGgo=';

/** A stored entry as an older or current version wrote it. */
function entry(id: unknown, updatedAt: unknown, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: `Project ${String(id)}`, parameters: { template: 'creative', diameter: 60 }, createdAt: '2025-01-01T00:00:00.000Z', updatedAt, ...extra };
}

const json = (value: unknown) => JSON.stringify(value);
/** The list as the next start loads it: each design in its stored form. */
const asReloaded = (list: ProjectList) => list.map((p) => ({ ...p, parameters: toStoredParameters(p.parameters) }));
const ids = (list: ProjectList) => list.map((p) => p.id);

/** The design as a tennis ball saved by a version before the perforated upgrade. */
const oldLatticeTennis = { template: 'tennis', mode: 'lattice', pattern: 'hexagons', seamPattern: 'tennis' };

function design(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, ...overrides };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(now));
});

afterEach(() => {
  vi.useRealTimers();
});

describe('loadProjects', () => {
  const a = entry('a', '2026-01-02T00:00:00.000Z');
  const b = entry('b', '2026-01-03T00:00:00.000Z');
  const c = entry('c', '2026-01-01T00:00:00.000Z');

  it.each([
    ['no keys', {}, []],
    ['the current list', { [projectsKey]: json([a, b, c]) }, ['b', 'a', 'c']],
    ['an older list with the marker set', { [olderProjectsKey]: json([a]), [migrationMarkerKey]: 'done' }, []],
    ['an older list beside a current list', { [olderProjectsKey]: json([a]), [projectsKey]: json([c]) }, ['c']],
    ['a current list that does not parse', { [projectsKey]: '[{"id":"a",' }, []],
    ['a current list that is not an array', { [projectsKey]: json({ 0: a }) }, []],
    ['an older list that is not an array', { [olderProjectsKey]: json(a) }, []],
    ['an older list that does not parse', { [olderProjectsKey]: 'nope', [projectsKey]: '[]' }, []],
    [
      'entries with equal stamps, kept in stored order',
      { [projectsKey]: json([entry('x', later), entry('y', later), entry('z', later), entry('w', '2027-01-01T00:00:00.000Z')]) },
      ['w', 'x', 'y', 'z'],
    ],
    [
      'entries whose stamp is not text, after all others in stored order',
      { [projectsKey]: json([entry('n1', 5), a, entry('n2', null), entry('n3', undefined), b]) },
      ['b', 'a', 'n1', 'n2', 'n3'],
    ],
    [
      'mixed readable and unreadable entries',
      {
        [projectsKey]: json([
          entry(7, later),
          a,
          entry('no-parameters', later, { parameters: undefined }),
          entry('text-parameters', later, { parameters: 'tennis' }),
          entry('null-parameters', later, { parameters: null }),
          { ...entry('numeric-name', later), name: 3 },
          null,
          'b',
          [b],
          b,
        ]),
      },
      ['b', 'a'],
    ],
  ])('with %s loads the expected list and writes nothing', (_, stored: Record<string, string>, expected) => {
    const storage = new MemoryStorage(stored);
    expect(ids(loadProjects(storage))).toEqual(expected);
    expect(storage.snapshot()).toEqual(stored);
  });

  it.each([
    ['absent', {}],
    ['an empty array', { [projectsKey]: '[]' }],
    ['an empty text', { [projectsKey]: '' }],
    ['an empty marker', { [migrationMarkerKey]: '' }],
  ])('migrates the older list once when the current list is %s', (_, extra: Record<string, string>) => {
    const older = json([a, entry(9, later), b, entry('t', '2026-01-02T12:00:00.000Z', { parameters: oldLatticeTennis })]);
    const storage = new MemoryStorage({ [olderProjectsKey]: older, ...extra });
    const loaded = loadProjects(storage);
    expect(ids(loaded)).toEqual(['b', 't', 'a']);
    expect(loaded.find((p) => p.id === 't')?.parameters).toMatchObject({ mode: 'perforated', pattern: 'dots' });
    const state = storage.snapshot();
    expect(state[olderProjectsKey]).toBe(older);
    expect(state[migrationMarkerKey]).toBeTruthy();
    // The next start reads the current list only, and it holds the same projects.
    storage.setItem(olderProjectsKey, json([c]));
    expect(loadProjects(storage)).toEqual(asReloaded(loaded));
    expect(storage.snapshot()[projectsKey]).toBe(state[projectsKey]);
  });

  it('keeps the unreadable entries of a migrated list after the readable ones', () => {
    const broken = entry(9, later);
    const storage = new MemoryStorage({ [olderProjectsKey]: json([broken, a]) });
    loadProjects(storage);
    const written = JSON.parse(storage.getItem(projectsKey)!);
    expect(written.map((e: { id: unknown }) => e.id)).toEqual(['a', 9]);
    expect(written[1]).toEqual(broken);
  });

  it('builds each record from its stored fields: extra fields kept, design upgraded, thumbnail only as an image data URL', () => {
    const stored = [
      entry('web', '2026-01-05T00:00:00.000Z', { thumbnail: 'https://example.com/ball.png', pinned: true }),
      entry('text', '2026-01-04T00:00:00.000Z', { thumbnail: 'data:text/plain,hi' }),
      entry('number', '2026-01-03T00:00:00.000Z', { thumbnail: 12 }),
      entry('png', '2026-01-02T00:00:00.000Z', { thumbnail: png, parameters: oldLatticeTennis }),
    ];
    const [web, text, number, withPicture] = loadProjects(new MemoryStorage({ [projectsKey]: json(stored) }));
    expect(web).not.toHaveProperty('thumbnail');
    expect(web).toMatchObject({ id: 'web', name: 'Project web', pinned: true, createdAt: '2025-01-01T00:00:00.000Z' });
    expect(Object.keys(web)).toEqual(['id', 'name', 'parameters', 'createdAt', 'updatedAt', 'pinned']);
    expect(text).not.toHaveProperty('thumbnail');
    expect(number).not.toHaveProperty('thumbnail');
    expect(withPicture.thumbnail).toBe(png);
    expect(web.parameters).toEqual(upgradeStoredParameters(stored[0].parameters));
    expect(withPicture.parameters).toEqual(upgradeStoredParameters(oldLatticeTennis));
    expect(withPicture.parameters.mode).toBe('perforated');
  });

  it('gives an empty list when the storage cannot be read', () => {
    const storage = new MemoryStorage();
    storage.getItem = () => {
      throw new DOMException('denied', 'SecurityError');
    };
    expect(loadProjects(storage)).toEqual([]);
  });

  it('shows the older projects when the migration cannot be written, and the next save stores them', () => {
    const older = json([a, b]);
    const storage = new MemoryStorage({ [olderProjectsKey]: older });
    storage.fill();
    const loaded = loadProjects(storage);
    expect(ids(loaded)).toEqual(['b', 'a']);
    expect(storage.snapshot()).toEqual({ [olderProjectsKey]: older });
    storage.quota = Number.POSITIVE_INFINITY;
    const { projects } = saveProject(loaded, 'New', design(), undefined, undefined, storage);
    expect(ids(loadProjects(storage))).toEqual(ids(projects));
    expect(ids(projects).slice(1)).toEqual(['b', 'a']);
  });
});

describe('saveProject', () => {
  it('stores a new project with exactly six fields at the head of the list', () => {
    const storage = new MemoryStorage();
    const list = Object.freeze(loadProjects(storage)) as ProjectList;
    const parameters = design({ diameter: 40 });
    const { project, projects } = saveProject(list, '  Match ball \n', parameters, undefined, png, storage);
    expect(Object.keys(project)).toEqual(['id', 'name', 'parameters', 'thumbnail', 'createdAt', 'updatedAt']);
    expect(project.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(project).toMatchObject({ name: 'Match ball', thumbnail: png, createdAt: now, updatedAt: now });
    expect(project.createdAt).toHaveLength(24);
    expect(project.parameters).toEqual(parameters);
    expect(project.parameters).not.toBe(parameters);
    expect(projects).toEqual([project]);
    expect(list).toEqual([]);
    expect(loadProjects(storage)).toEqual(asReloaded([project]));
  });

  it('leaves the thumbnail field out when there is none', () => {
    const { project } = saveProject([], 'Plain', design(), null, null, new MemoryStorage());
    expect(Object.keys(project)).toEqual(['id', 'name', 'parameters', 'createdAt', 'updatedAt']);
    expect(JSON.stringify(project)).not.toContain('thumbnail');
  });

  it.each(['', '   ', '\t\n'])('names a project %j "Untitled ball"', (name) => {
    expect(saveProject([], name, design(), undefined, undefined, new MemoryStorage()).project.name).toBe('Untitled ball');
  });

  it('saves the open project again in place: same id and creation time, new stamp, first in the list', () => {
    const storage = new MemoryStorage();
    const first = saveProject([], 'First', design(), undefined, png, storage);
    vi.setSystemTime(new Date('2026-02-03T10:30:00.000Z'));
    const second = saveProject(first.projects, 'Second', design(), undefined, undefined, storage);
    vi.setSystemTime(new Date(later));
    const again = saveProject(second.projects, 'First, renamed', design(), first.project.id, undefined, storage);
    expect(again.project).toMatchObject({ id: first.project.id, name: 'First, renamed', thumbnail: png, createdAt: now, updatedAt: later });
    expect(ids(again.projects)).toEqual([first.project.id, second.project.id]);
    expect(loadProjects(storage)).toEqual(asReloaded(again.projects));
  });

  it.each([
    ['the same design under another name', design(), png],
    ['a changed design', design({ diameter: 90 }), undefined],
    ['a design changed only in its colour', design({ ballColor: '#99c1f1' }), undefined],
  ])('keeps the old thumbnail, given no new one, only for %s', (_, parameters, kept) => {
    const first = saveProject([], 'Ball', design(), undefined, png, new MemoryStorage());
    const again = saveProject(first.projects, 'Ball again', parameters, first.project.id, null, new MemoryStorage());
    expect(again.project.thumbnail).toBe(kept);
    expect(Object.prototype.hasOwnProperty.call(again.project, 'thumbnail')).toBe(kept !== undefined);
  });

  it('replaces the thumbnail when a new one is given', () => {
    const first = saveProject([], 'Ball', design(), undefined, png, new MemoryStorage());
    const next = 'data:image/jpeg;base64,/9j/4AAQ';
    expect(saveProject(first.projects, 'Ball', design(), first.project.id, next, new MemoryStorage()).project.thumbnail).toBe(next);
  });

  it('treats an id that is not in the list as a new project', () => {
    const storage = new MemoryStorage();
    const first = saveProject([], 'One', design(), undefined, undefined, storage);
    const other = saveProject(first.projects, 'Two', design(), 'not-there', undefined, storage);
    expect(other.project.id).not.toBe('not-there');
    expect(other.project.id).not.toBe(first.project.id);
    expect(other.projects).toHaveLength(2);
  });

  it('duplicates a project as a new one named after it', () => {
    const storage = new MemoryStorage();
    const original = saveProject([], 'Tennis', design({ template: 'tennis' }), undefined, png, storage);
    vi.setSystemTime(new Date(later));
    const source = original.project;
    const copy = saveProject(original.projects, `${source.name} copy`, source.parameters, undefined, source.thumbnail, storage);
    expect(copy.project).toMatchObject({ name: 'Tennis copy', thumbnail: png, createdAt: later, updatedAt: later });
    expect(copy.project.id).not.toBe(source.id);
    expect(copy.project.parameters).toEqual(source.parameters);
    expect(ids(copy.projects)).toEqual([copy.project.id, source.id]);
  });

  it('reopens a lattice design of a sport template saved by this version as it was saved', () => {
    const storage = new MemoryStorage();
    const parameters = design({ template: 'tennis', mode: 'lattice', seamPattern: 'tennis' });
    saveProject([], 'Lattice tennis', parameters, undefined, undefined, storage);
    expect(loadProjects(storage)[0].parameters).toMatchObject({ template: 'tennis', mode: 'lattice' });
  });
});

describe('replaceThumbnail', () => {
  const webp = 'data:image/webp;base64,UklGRg==';

  it.each([
    ['a project with a thumbnail, the field where it was stored', { thumbnail: png }, ['id', 'name', 'parameters', 'createdAt', 'updatedAt', 'thumbnail']],
    ['a project without one, the field placed in the record’s order', {}, ['id', 'name', 'parameters', 'thumbnail', 'createdAt', 'updatedAt']],
  ])('gives %s the new picture in place, every other field and entry as stored', (_, extra, keys) => {
    const stored = [entry('a', later, { note: 'kept' }), entry('b', now, extra), { id: 3, note: 'not shown' }];
    const storage = new MemoryStorage({ [projectsKey]: json(stored) });
    const list = Object.freeze(loadProjects(storage)) as ProjectList;
    const before = JSON.stringify(list);
    const next = replaceThumbnail(list, 'b', webp, storage);
    expect(JSON.stringify(list)).toBe(before);
    expect(next[0]).toBe(list[0]);
    expect(next[1]).toEqual({ ...list[1], thumbnail: webp });
    expect(Object.keys(next[1])).toEqual(keys);
    expect(loadProjects(storage)).toEqual(asReloaded(next));
    expect(JSON.parse(storage.getItem(projectsKey)!)[2]).toEqual(stored[2]);
  });

  it('writes nothing for an id that is not in the list', () => {
    const storage = new MemoryStorage({ [projectsKey]: json([entry('a', later)]) });
    const list = loadProjects(storage);
    const text = storage.getItem(projectsKey);
    expect(replaceThumbnail(list, 'gone', webp, storage)).toBe(list);
    expect(storage.getItem(projectsKey)).toBe(text);
  });

  it('refuses a write the full storage cannot take: the error reaches the caller and nothing changes', () => {
    const storage = new MemoryStorage({ [projectsKey]: json([entry('a', later, { thumbnail: png })]) });
    const list = loadProjects(storage);
    storage.fill();
    const before = storage.snapshot();
    expect(() => replaceThumbnail(list, 'a', `${png}AAAA`, storage)).toThrow(expect.objectContaining({ name: 'QuotaExceededError' }));
    expect(storage.snapshot()).toEqual(before);
    expect(list[0].thumbnail).toBe(png);
  });
});

describe('deleteProject', () => {
  it('removes the project and stores the list; an unknown id writes the list unchanged', () => {
    const storage = new MemoryStorage();
    const one = saveProject([], 'One', design(), undefined, undefined, storage);
    const two = saveProject(one.projects, 'Two', design(), undefined, undefined, storage);
    const frozen = Object.freeze([...two.projects]) as ProjectList;
    const left = deleteProject(frozen, one.project.id, storage);
    expect(ids(left)).toEqual([two.project.id]);
    expect(frozen).toHaveLength(2);
    expect(loadProjects(storage)).toEqual(asReloaded(left));
    // Spaced-out text of the same list is written back in its compact form.
    storage.setItem(projectsKey, JSON.stringify(JSON.parse(storage.getItem(projectsKey)!), null, 2));
    expect(deleteProject(left, 'unknown', storage)).toEqual(left);
    expect(storage.getItem(projectsKey)).toBe(JSON.stringify(JSON.parse(storage.getItem(projectsKey)!)));
  });
});

describe('stored projects whose ids are empty or repeated', () => {
  /** A stored entry named after itself; `day` orders the list, newest first. */
  const stored = (id: string, name: string, day: number) =>
    ({ ...entry(id, `2026-01-${String(day).padStart(2, '0')}T00:00:00.000Z`), name });

  // Each case: the stored list, and the names whose stored id is kept (the first entry of each non-empty id).
  const cases: [string, Record<string, unknown>[], Record<string, string>][] = [
    ['two entries with one id', [stored('same', 'First', 2), stored('same', 'Second', 3)], { First: 'same' }],
    ['an empty id beside a unique one', [stored('', 'Blank', 3), stored('u', 'Unique', 2)], { Unique: 'u' }],
    [
      'repeats and empty ids among unique ones',
      [stored('a', 'A1', 1), stored('', 'E1', 2), stored('a', 'A2', 3), stored('b', 'B', 4), stored('', 'E2', 5), stored('a', 'A3', 6)],
      { A1: 'a', B: 'b' },
    ],
  ];

  const names = (list: ProjectList) => list.map((p) => p.name).sort();
  const idOf = (list: ProjectList, name: string) => list.find((p) => p.name === name)!.id;

  function load(list: Record<string, unknown>[]) {
    const storage = new MemoryStorage({ [projectsKey]: json(list) });
    const loaded = loadProjects(storage);
    return { storage, loaded };
  }

  it.each(cases)('%s load as one project each, unique ids as stored, nothing written', (_, list, kept) => {
    const { storage, loaded } = load(list);
    expect(names(loaded)).toEqual(list.map((e) => e.name).sort());
    expect(new Set(ids(loaded)).size).toBe(list.length);
    expect(ids(loaded)).not.toContain('');
    for (const [name, id] of Object.entries(kept)) expect(idOf(loaded, name)).toBe(id);
    expect(storage.snapshot()).toEqual({ [projectsKey]: json(list) });
  });

  it.each(cases)('%s: save, re-save, duplicate and delete each act on one project, and a restart shows the same list', (_, list) => {
    const { loaded } = load(list);
    for (const project of loaded) {
      const resave = load(list);
      const saved = saveProject(resave.loaded, `${project.name}!`, project.parameters, idOf(resave.loaded, project.name), undefined, resave.storage);
      expect(names(saved.projects)).toEqual(names(loaded).map((n) => (n === project.name ? `${n}!` : n)).sort());
      expect(loadProjects(resave.storage)).toEqual(asReloaded(saved.projects));

      const duplicate = load(list);
      const source = duplicate.loaded.find((p) => p.name === project.name)!;
      const copy = saveProject(duplicate.loaded, `${source.name} copy`, source.parameters, null, source.thumbnail, duplicate.storage);
      expect(names(copy.projects)).toEqual([...names(loaded), `${project.name} copy`].sort());
      expect(loadProjects(duplicate.storage)).toEqual(asReloaded(copy.projects));

      const removal = load(list);
      const left = deleteProject(removal.loaded, idOf(removal.loaded, project.name), removal.storage);
      expect(names(left)).toEqual(names(loaded).filter((n) => n !== project.name));
      expect(loadProjects(removal.storage)).toEqual(asReloaded(left));
    }
  });

  it('keeps every project through a run of saves and deletes over a list that held one id twice', () => {
    const { storage, loaded } = load([stored('same', 'First', 2), stored('same', 'Second', 3)]);
    const first = saveProject(loaded, 'First', loaded[1].parameters, idOf(loaded, 'First'), undefined, storage);
    const again = saveProject(loadProjects(storage), 'Second', loaded[0].parameters, idOf(first.projects, 'Second'), undefined, storage);
    expect(names(again.projects)).toEqual(['First', 'Second']);
    const left = deleteProject(loadProjects(storage), idOf(again.projects, 'First'), storage);
    expect(loadProjects(storage).map((p) => [p.id, p.name])).toEqual(left.map((p) => [p.id, p.name]));
    expect(names(left)).toEqual(['Second']);
  });

  it('save and delete replace or remove only the first of two entries with one id in the list they are given', () => {
    const [one, two] = load([stored('same', 'One', 2), stored('other', 'Two', 1)]).loaded;
    const list = [one, { ...two, id: one.id }];
    const storage = new MemoryStorage();
    expect(saveProject(list, 'One again', one.parameters, one.id, undefined, storage).projects.map((p) => p.name)).toEqual(['One again', 'Two']);
    expect(deleteProject(list, one.id, storage).map((p) => p.name)).toEqual(['Two']);
  });

  it('never gives a fresh id that a later stored entry already has', () => {
    const uuids = ['later-id', 'fresh-id'];
    vi.spyOn(globalThis.crypto, 'randomUUID').mockImplementation(() => uuids.shift() as ReturnType<Crypto['randomUUID']>);
    try {
      const { loaded } = load([stored('x', 'X1', 3), stored('x', 'X2', 2), stored('later-id', 'Later', 1)]);
      expect(loaded.map((p) => [p.name, p.id])).toEqual([['X1', 'x'], ['X2', 'fresh-id'], ['Later', 'later-id']]);
    } finally {
      vi.restoreAllMocks();
    }
  });
});

describe('the stored entries the studio cannot show', () => {
  const hidden = [entry(42, later), { ...entry('x', later), parameters: 'lost' }, 'stray text', null];

  it('are written back unchanged after the readable ones with every save and delete', () => {
    const storage = new MemoryStorage({ [projectsKey]: json([entry('a', later), hidden[0], entry('b', now), ...hidden.slice(1)]) });
    const loaded = loadProjects(storage);
    expect(ids(loaded)).toEqual(['a', 'b']);
    const saved = saveProject(loaded, 'New', design(), undefined, undefined, storage);
    const afterSave = JSON.parse(storage.getItem(projectsKey)!);
    expect(afterSave.slice(3)).toEqual(hidden);
    expect(afterSave.slice(0, 3).map((e: { id: string }) => e.id)).toEqual([saved.project.id, 'a', 'b']);
    const left = deleteProject(saved.projects, 'a', storage);
    expect(JSON.parse(storage.getItem(projectsKey)!).slice(2)).toEqual(hidden);
    expect(loadProjects(storage)).toEqual(asReloaded(left));
  });
});

describe('a stored value nested too deep to be written again', () => {
  /** JSON text of arrays nested `levels` deep. */
  const nested = (levels: number) => '['.repeat(levels) + ']'.repeat(levels);
  const deep = nested(5000);
  /** The stored list's text with the placeholder text "DEEP" replaced by the deep value. */
  const earlier = '2026-01-02T00:00:00.000Z';
  const withDeep = (list: unknown[]) => json(list).replaceAll('"DEEP"', deep);

  const plain = entry('plain', '2026-01-01T00:00:00.000Z', { pinned: { levels: JSON.parse(nested(40)) } });
  const cases: [string, unknown, (loaded: ProjectList) => void][] = [
    ['an extra field', entry('x', earlier, { notes: 'DEEP', pinned: true }), ([x]) => expect(x).toMatchObject({ id: 'x', pinned: true })],
    ['the creation time', entry('x', earlier, { createdAt: 'DEEP' }), ([x]) => expect(x).not.toHaveProperty('createdAt')],
    ['an extra key of the design', entry('x', earlier, { parameters: { diameter: 61, extra: 'DEEP', kept: 1 } }), ([x]) => expect(x.parameters).toMatchObject({ diameter: 61, kept: 1 })],
    ['a known key of the design', entry('x', earlier, { parameters: { diameter: 'DEEP', wallThickness: 2.5 } }), ([x]) => expect(x.parameters).toMatchObject({ diameter: defaultParameters.diameter, wallThickness: 2.5 })],
    ['an entry the studio cannot show', { id: 7, name: 'Hidden', parameters: 'DEEP' }, (loaded) => expect(ids(loaded)).toEqual(['plain'])],
  ];

  it.each(cases)('in %s is dropped on load, and saving works again', (_, stored, check) => {
    const storage = new MemoryStorage({ [projectsKey]: withDeep([stored, plain]) });
    // The list as stored cannot be written back as it is.
    expect(() => JSON.stringify(JSON.parse(storage.getItem(projectsKey)!))).toThrow(RangeError);
    const loaded = loadProjects(storage);
    check(loaded);
    expect(JSON.stringify(loaded)).not.toContain('[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[');
    expect(loaded.find((p) => p.id === 'plain')).toEqual({ ...plain, parameters: upgradeStoredParameters(plain.parameters) });
    const saved = saveProject(loaded, 'New', design(), undefined, undefined, storage);
    expect(loadProjects(storage)).toEqual(asReloaded(saved.projects));
    expect(() => deleteProject(saved.projects, 'plain', storage)).not.toThrow();
  });

  it('in a migrated older list is dropped, and the migration is written', () => {
    const storage = new MemoryStorage({ [olderProjectsKey]: withDeep([entry('x', earlier, { notes: 'DEEP' }), 'DEEP']) });
    const loaded = loadProjects(storage);
    expect(ids(loaded)).toEqual(['x']);
    expect(storage.getItem(migrationMarkerKey)).toBeTruthy();
    expect(loadProjects(storage)).toEqual(asReloaded(loaded));
  });
});

describe('a current list that cannot be read', () => {
  it.each([
    ['text that does not parse', '[{"id":"a","name":"Lost?"'],
    ['a value that is not an array', '{"projects":[]}'],
    ['null', 'null'],
  ])('is moved unchanged to a backup key at the first save over it (%s)', (_, text) => {
    const storage = new MemoryStorage({ [projectsKey]: text });
    const loaded = loadProjects(storage);
    expect(loaded).toEqual([]);
    expect(storage.snapshot()).toEqual({ [projectsKey]: text });
    const saved = saveProject(loaded, 'New', design(), undefined, undefined, storage);
    const backups = Object.entries(storage.snapshot()).filter(([key]) => key.startsWith(unreadableProjectsKeyPrefix));
    expect(backups).toEqual([[`${unreadableProjectsKeyPrefix}${now}`, text]]);
    expect(loadProjects(storage)).toEqual(asReloaded(saved.projects));
    // The list is readable now: later saves make no further copies.
    saveProject(saved.projects, 'Next', design(), undefined, undefined, storage);
    expect(Object.keys(storage.snapshot()).filter((key) => key.startsWith(unreadableProjectsKeyPrefix))).toHaveLength(1);
  });

  it('never writes over an earlier backup, also with a delete', () => {
    const earlier = `${unreadableProjectsKeyPrefix}${now}`;
    const storage = new MemoryStorage({ [projectsKey]: 'broken again', [earlier]: 'broken first' });
    deleteProject(loadProjects(storage), 'anything', storage);
    expect(storage.snapshot()).toEqual({ [projectsKey]: '[]', [earlier]: 'broken first', [`${earlier}.2`]: 'broken again' });
  });
});

describe('a storage whose quota is full', () => {
  function fullStorage(stored: Record<string, string>) {
    const storage = new MemoryStorage(stored);
    const list = Object.freeze(loadProjects(storage)) as ProjectList;
    storage.fill();
    const before = storage.snapshot();
    const listBefore = JSON.stringify(list);
    return {
      storage,
      list,
      unchanged() {
        expect(storage.snapshot()).toEqual(before);
        expect(JSON.stringify(list)).toBe(listBefore);
      },
    };
  }

  const existing = { [projectsKey]: json([entry('a', later, { thumbnail: png }), entry('b', now)]) };

  it.each([
    ['a new project', (list: ProjectList, storage: Storage) => saveProject(list, 'New', design(), undefined, png, storage)],
    ['a re-save with a larger thumbnail', (list: ProjectList, storage: Storage) => saveProject(list, 'A', design(), 'a', `${png}AAAA`, storage)],
    ['a duplicate', (list: ProjectList, storage: Storage) => saveProject(list, 'A copy', list[0].parameters, undefined, list[0].thumbnail, storage)],
  ])('refuses %s: the error reaches the caller and nothing changes', (_, operation) => {
    const { storage, list, unchanged } = fullStorage(existing);
    expect(() => operation(list, storage)).toThrow(expect.objectContaining({ name: 'QuotaExceededError' }));
    unchanged();
  });

  it('still deletes, since a shorter list needs no more room', () => {
    const storage = new MemoryStorage();
    const one = saveProject([], 'One', design(), undefined, png, storage);
    const two = saveProject(one.projects, 'Two', design(), undefined, png, storage);
    storage.fill();
    expect(ids(deleteProject(two.projects, one.project.id, storage))).toEqual([two.project.id]);
  });

  it.each([
    ['save', (storage: Storage) => saveProject([], 'New', design(), undefined, undefined, storage)],
    ['delete', (storage: Storage) => deleteProject([], 'x', storage)],
  ])('refuses the backup of an unreadable list at a %s and keeps the list as it was', (_, operation) => {
    const { storage, unchanged } = fullStorage({ [projectsKey]: '[broken' });
    expect(() => operation(storage)).toThrow(expect.objectContaining({ name: 'QuotaExceededError' }));
    unchanged();
  });

  it('removes the backup again when the list itself is refused', () => {
    const storage = new MemoryStorage({ [projectsKey]: '[broken' });
    storage.quota = storage.used + 200; // room for the backup, not for the backup and a longer list
    expect(() => saveProject([], 'A long name '.repeat(20), design(), undefined, undefined, storage)).toThrow();
    expect(storage.snapshot()).toEqual({ [projectsKey]: '[broken' });
  });

  it('refuses the appearance write', () => {
    const storage = new MemoryStorage();
    storage.fill();
    expect(() => saveTheme(defaultTheme, storage)).toThrow(expect.objectContaining({ name: 'QuotaExceededError' }));
    expect(storage.snapshot()).toEqual({});
  });
});

describe('an unreadable list larger than the free space', () => {
  const unreadable = `[${'x'.repeat(20000)}`;
  const backupKey = `${unreadableProjectsKeyPrefix}${now}`;
  /** The extra room a move takes: only its longer key. */
  const moveCost = backupKey.length - projectsKey.length;
  /** Room the new list of one saved project takes. */
  const newListRoom = (() => {
    const probe = new MemoryStorage();
    saveProject([], 'New', design(), undefined, undefined, probe);
    return probe.used;
  })();

  const operations: [string, (storage: Storage) => ProjectList, number][] = [
    ['a save', (storage) => saveProject(loadProjects(storage), 'New', design(), undefined, undefined, storage).projects, newListRoom],
    ['a delete', (storage) => deleteProject(loadProjects(storage), 'x', storage), projectsKey.length + 2],
  ];

  function storageWithRoom(room: number) {
    const storage = new MemoryStorage({ [projectsKey]: unreadable, [appearanceKey]: json(defaultTheme) });
    storage.quota = storage.used + room;
    return storage;
  }

  it.each(operations)('is moved to its backup key at %s that fits beside it only once moved', (_, operation, needed) => {
    const storage = storageWithRoom(moveCost + needed);
    expect(moveCost + needed).toBeLessThan(backupKey.length + unreadable.length); // a copy would not fit
    const projects = operation(storage);
    expect(storage.getItem(backupKey)).toBe(unreadable);
    expect(loadProjects(storage)).toEqual(asReloaded(projects));
    expect(Object.keys(storage.snapshot()).sort()).toEqual([appearanceKey, projectsKey, backupKey].sort());
  });

  it.each(
    operations.flatMap(([name, operation, needed]) => [
      [`${name} when even the move is refused`, operation, 0],
      [`${name} when the move fits but the new list does not`, operation, moveCost + needed - 1],
    ] as [string, (storage: Storage) => ProjectList, number][]),
  )('stays under its own key after %s', (_, operation, room) => {
    const storage = storageWithRoom(room);
    const before = storage.snapshot();
    expect(() => operation(storage)).toThrow(expect.objectContaining({ name: 'QuotaExceededError' }));
    expect(storage.snapshot()).toEqual(before);
  });
});

describe('loadTheme and saveTheme', () => {
  const custom: ThemeRecord = {
    interfaceColor: '#101010',
    textColor: '#fafafa',
    mutedTextColor: '#999999',
    accentColor: '#ff8800',
    defaultBallColor: '#0055ff',
  };

  it.each([
    ['no key', undefined, defaultTheme],
    ['null', 'null', defaultTheme],
    ['false', 'false', defaultTheme],
    ['zero', '0', defaultTheme],
    ['an empty text', '""', defaultTheme],
    ['text that does not parse', '{"textColor":', defaultTheme],
    ['a number', '5', defaultTheme],
    ['a text', '"#ffffff"', defaultTheme],
    ['an array', '["#ffffff"]', defaultTheme],
    ['a record with a numeric text colour', json({ ...custom, textColor: 5 }), { ...custom, textColor: defaultTheme.textColor }],
    ['a record with missing and extra fields', json({ accentColor: 'tomato', extra: '#000000' }), { ...defaultTheme, accentColor: 'tomato' }],
    ['a full record', json(custom), custom],
  ])('loads %s as the matching theme', (_, stored, expected) => {
    const storage = new MemoryStorage(stored === undefined ? {} : { [appearanceKey]: stored });
    const theme = loadTheme(storage);
    expect(theme).toEqual(expected);
    expect(Object.keys(theme)).toEqual(Object.keys(defaultTheme));
    expect(storage.snapshot()).toEqual(stored === undefined ? {} : { [appearanceKey]: stored });
  });

  it('gives the defaults when the storage cannot be read', () => {
    const storage = new MemoryStorage();
    storage.getItem = () => {
      throw new Error('unavailable');
    };
    expect(loadTheme(storage)).toEqual(defaultTheme);
  });

  it('writes the theme as one JSON object that loads back, so the key exists after the first start', () => {
    const storage = new MemoryStorage();
    saveTheme(loadTheme(storage), storage);
    expect(JSON.parse(storage.getItem(appearanceKey)!)).toEqual(defaultTheme);
    saveTheme(custom, storage);
    expect(loadTheme(storage)).toEqual(custom);
  });

  it('hands out copies, never the frozen default itself', () => {
    const theme = loadTheme(new MemoryStorage());
    expect(theme).not.toBe(defaultTheme);
    expect(Object.isFrozen(defaultTheme)).toBe(true);
  });
});
