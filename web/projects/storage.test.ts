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

  it('saves the open project again in place: same id and creation time, old thumbnail, new stamp, first in the list', () => {
    const storage = new MemoryStorage();
    const first = saveProject([], 'First', design(), undefined, png, storage);
    vi.setSystemTime(new Date('2026-02-03T10:30:00.000Z'));
    const second = saveProject(first.projects, 'Second', design(), undefined, undefined, storage);
    vi.setSystemTime(new Date(later));
    const again = saveProject(second.projects, 'First, edited', design({ diameter: 90 }), first.project.id, undefined, storage);
    expect(again.project).toMatchObject({ id: first.project.id, name: 'First, edited', thumbnail: png, createdAt: now, updatedAt: later });
    expect(ids(again.projects)).toEqual([first.project.id, second.project.id]);
    expect(loadProjects(storage)).toEqual(asReloaded(again.projects));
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

describe('a current list that cannot be read', () => {
  it.each([
    ['text that does not parse', '[{"id":"a","name":"Lost?"'],
    ['a value that is not an array', '{"projects":[]}'],
    ['null', 'null'],
  ])('is copied unchanged to a backup key before the first save over it (%s)', (_, text) => {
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
