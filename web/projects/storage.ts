/**
 * Saved projects and the appearance settings in the web view's local storage.
 *
 * A plain module over the `Storage` interface: every operation takes the
 * storage to use (the page's `localStorage` when none is given) and keeps no
 * state between calls. The caller holds the loaded list and passes it back.
 *
 * Stored data is read defensively, and nothing stored is lost by a write:
 * an unreadable list is moved to a backup key before it is first replaced,
 * and stored entries the studio cannot show are written back with every save.
 * Every loaded project has an id of its own, so that opening, saving and
 * deleting always act on one project.
 */
import { createId } from '../model/ids';
import { toStoredParameters, upgradeStoredParameters } from '../model/normalize';
import { defaultParameters, parametersToJson, type DesignParameters } from '../model/parameters';

/** The project list: one JSON array of project records, newest first. */
export const projectsKey = 'brivel.projects.v2';
/** The older project list; read only for the one-time migration. */
export const olderProjectsKey = 'brivel.projects.v1';
/** Any non-empty text here means the older list has been migrated. */
export const migrationMarkerKey = 'brivel.projects.v1.migrated';
/** The appearance settings: one JSON object. */
export const appearanceKey = 'brivel.appearance.v1';
/**
 * A project list that could not be read is kept under this prefix followed by
 * the time of the save that replaced it. Nothing ever writes over such a key.
 */
export const unreadableProjectsKeyPrefix = `${projectsKey}.unreadable.`;

export const untitledProjectName = 'Untitled ball';

/** One saved design. */
export interface ProjectRecord {
  id: string;
  /** Trimmed and never empty. */
  name: string;
  parameters: DesignParameters;
  /** A data URL of an image ("data:image/…"); absent when none was captured. */
  thumbnail?: string;
  /** ISO 8601 in UTC with milliseconds, e.g. 2026-01-31T09:05:00.000Z. */
  createdAt: string;
  updatedAt: string;
}

/** The saved projects, newest first. */
export type ProjectList = ProjectRecord[];

/** The appearance settings: four interface colours and the ball colour of new blank designs. */
export interface ThemeRecord {
  interfaceColor: string;
  textColor: string;
  mutedTextColor: string;
  accentColor: string;
  defaultBallColor: string;
}

export const defaultTheme: Readonly<ThemeRecord> = Object.freeze({
  interfaceColor: '#f4f5f2',
  textColor: '#1c211b',
  mutedTextColor: '#72786f',
  accentColor: '#789a4a',
  defaultBallColor: '#7fa84f',
});

const themeKeys = Object.keys(defaultTheme) as (keyof ThemeRecord)[];

function pageStorage(): Storage {
  return globalThis.localStorage;
}

type StoredEntry = Record<string, unknown>;

function isObject(value: unknown): value is StoredEntry {
  return typeof value === 'object' && value !== null;
}

function ownValue(value: unknown, key: string): unknown {
  return isObject(value) && Object.prototype.hasOwnProperty.call(value, key) ? value[key] : undefined;
}

/** An entry the studio can show: a record with a text id, a text name and parameters that are an object or array. */
function isReadableEntry(entry: unknown): entry is StoredEntry {
  return (
    isObject(entry) &&
    !Array.isArray(entry) &&
    typeof ownValue(entry, 'id') === 'string' &&
    typeof ownValue(entry, 'name') === 'string' &&
    isObject(ownValue(entry, 'parameters'))
  );
}

/** A stored list that holds nothing: absent, blank or an empty array. */
function holdsNothing(text: string | null): boolean {
  if (text === null || text.trim() === '') return true;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.length === 0;
  } catch {
    return false;
  }
}

/**
 * Values nested deeper than this are not kept from storage. JSON text of any
 * depth parses, but serialising it again recurses, and a value a few thousand
 * levels deep would make every later write of the list fail; this bound stays
 * far below what the serialiser reaches from any caller.
 */
const deepestKeptNesting = 1000;

/** Whether a parsed JSON value is nested no deeper than `deepestKeptNesting` levels. */
function isWritable(value: unknown): boolean {
  const pending: [unknown, number][] = [[value, 0]];
  while (pending.length > 0) {
    const [item, depth] = pending.pop()!;
    if (!isObject(item)) continue;
    if (depth >= deepestKeptNesting) return false;
    for (const child of Object.values(item)) if (isObject(child)) pending.push([child, depth + 1]);
  }
  return true;
}

/** Fields that cannot be written back are left out: from the entry itself, and from the design, where a known field takes its default. */
function withoutUnwritableFields(record: StoredEntry): void {
  for (const key of Object.keys(record)) {
    if (key !== 'parameters' && !isWritable(record[key])) delete record[key];
  }
  const parameters = record.parameters as unknown as Record<string, unknown>;
  const defaults = defaultParameters as unknown as Record<string, unknown>;
  for (const key of Object.keys(parameters)) {
    if (isWritable(parameters[key])) continue;
    if (Object.prototype.hasOwnProperty.call(defaults, key)) parameters[key] = structuredClone(defaults[key]);
    else delete parameters[key];
  }
}

/** The loaded form of a readable entry: its stored fields, the thumbnail only when it is an image data URL, the design upgraded. */
function loadEntry(entry: StoredEntry): ProjectRecord {
  const record: StoredEntry = { ...entry };
  const thumbnail = record.thumbnail;
  if (!(typeof thumbnail === 'string' && thumbnail.startsWith('data:image/'))) delete record.thumbnail;
  record.parameters = upgradeStoredParameters(entry.parameters);
  withoutUnwritableFields(record);
  return record as unknown as ProjectRecord;
}

/** A new project id that no id in `taken` equals. */
function freshProjectId(taken: ReadonlySet<string>): string {
  let id: string;
  do id = createId('project');
  while (taken.has(id));
  return id;
}

/**
 * Every project with an id of its own: an entry whose id is empty or repeats
 * an earlier entry's gets a fresh one, which no stored entry has. Unique ids
 * stay as stored. The list is written back in this form with the next save.
 */
function withUniqueIds(projects: ProjectList, stored: readonly unknown[]): ProjectList {
  const taken = new Set<string>();
  for (const entry of stored) {
    const id = ownValue(entry, 'id');
    if (typeof id === 'string') taken.add(id);
  }
  const seen = new Set<string>();
  return projects.map((project) => {
    let { id } = project;
    if (id === '' || seen.has(id)) {
      id = freshProjectId(taken);
      taken.add(id);
    }
    seen.add(id);
    return id === project.id ? project : { ...project, id };
  });
}

/**
 * Newest first by comparing the `updatedAt` texts; the sort is stable, and
 * entries whose stamp is not text follow all others in their stored order.
 */
function newestFirst(projects: ProjectList): ProjectList {
  return [...projects].sort((a, b) => {
    const x: unknown = a.updatedAt;
    const y: unknown = b.updatedAt;
    const xText = typeof x === 'string';
    const yText = typeof y === 'string';
    if (!xText || !yText) return xText === yText ? 0 : xText ? -1 : 1;
    return x < y ? 1 : x > y ? -1 : 0;
  });
}

/**
 * The entries of a stored list that the studio cannot show, to be written
 * back; one nested too deep to be written again is left out rather than
 * blocking every save.
 */
function hiddenEntries(stored: readonly unknown[]): unknown[] {
  return stored.filter((entry) => !isReadableEntry(entry) && isWritable(entry));
}

/** The stored list's entries the studio cannot show, and whether the stored text is unreadable as a whole. */
function inspectStoredList(text: string | null): { hidden: unknown[]; unreadable: boolean } {
  if (text === null || text.trim() === '') return { hidden: [], unreadable: false };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { hidden: [], unreadable: true };
  }
  if (!Array.isArray(value)) return { hidden: [], unreadable: true };
  return { hidden: hiddenEntries(value), unreadable: false };
}

function listText(projects: ProjectList, hidden: readonly unknown[]): string {
  const stored = projects.map((project) => ({ ...project, parameters: toStoredParameters(project.parameters) }));
  return JSON.stringify([...stored, ...hidden]);
}

/** A backup key that is not in use yet. */
function freeBackupKey(storage: Storage): string {
  const base = unreadableProjectsKeyPrefix + new Date().toISOString();
  let key = base;
  for (let n = 2; storage.getItem(key) !== null; n += 1) key = `${base}.${n}`;
  return key;
}

/**
 * Writes the list over the stored one. Entries of the stored list that the
 * studio cannot show are written back after it, unchanged; a stored text that
 * cannot be read at all is first moved to a backup key. When the storage
 * refuses a write, it raises and the storage is left as it was.
 */
function writeProjectList(storage: Storage, projects: ProjectList): void {
  const storedText = storage.getItem(projectsKey);
  const { hidden, unreadable } = inspectStoredList(storedText);
  const text = listText(projects, hidden);
  if (!unreadable || storedText === null) {
    storage.setItem(projectsKey, text);
    return;
  }
  // Moved, not copied: a copy beside the original may not fit where the new
  // list alone would. The text is always under one of the two keys.
  const backupKey = freeBackupKey(storage);
  storage.removeItem(projectsKey);
  try {
    storage.setItem(backupKey, storedText);
  } catch (error) {
    storage.setItem(projectsKey, storedText);
    throw error;
  }
  try {
    storage.setItem(projectsKey, text);
  } catch (error) {
    storage.removeItem(backupKey);
    storage.setItem(projectsKey, storedText);
    throw error;
  }
}

/**
 * The saved projects, newest first. Migrates the older list once when the
 * current one holds nothing. Never fails: a list that cannot be read gives an
 * empty list, and then nothing is written.
 */
export function loadProjects(storage?: Storage): ProjectList {
  try {
    const store = storage ?? pageStorage();
    const currentText = store.getItem(projectsKey);
    const olderText = store.getItem(olderProjectsKey);
    const marker = store.getItem(migrationMarkerKey);
    const migrationDue = holdsNothing(currentText) && !holdsNothing(olderText) && !marker;
    const text = migrationDue ? (olderText as string) : (currentText ?? '[]');
    const stored: unknown = JSON.parse(text);
    if (!Array.isArray(stored)) return [];
    const projects = newestFirst(withUniqueIds(stored.filter(isReadableEntry).map(loadEntry), stored));
    if (migrationDue) {
      try {
        store.setItem(projectsKey, listText(projects, hiddenEntries(stored)));
        store.setItem(migrationMarkerKey, new Date().toISOString());
      } catch {
        // The older list stays where it is; the projects are shown and the next save stores them.
      }
    }
    return projects;
  } catch {
    return [];
  }
}

export interface SavedProject {
  project: ProjectRecord;
  projects: ProjectList;
}

/**
 * Saves the design as a project at the head of the list: as the project with
 * that id when the list has one (its id and creation time kept), otherwise as
 * a new project. A stored thumbnail always pictures the stored design: with no
 * new one given, the project keeps its old one only when the design saved is
 * the one it was stored with, and otherwise has none until one is taken.
 * Writes the whole list and returns the record and the new list; a refused
 * write raises and changes neither the storage nor the caller's list.
 */
export function saveProject(
  projects: ProjectList,
  name: string,
  parameters: DesignParameters,
  projectId?: string | null,
  thumbnail?: string | null,
  storage?: Storage,
): SavedProject {
  const now = new Date().toISOString();
  const existing = projectId == null ? undefined : projects.find((project) => project.id === projectId);
  const record = {
    id: existing ? existing.id : freshProjectId(new Set(projects.map((project) => project.id))),
    name: name.trim() || untitledProjectName,
    parameters: { ...parameters },
  } as ProjectRecord;
  const sameDesign = existing !== undefined && parametersToJson(existing.parameters) === parametersToJson(parameters);
  const picture = thumbnail || (sameDesign ? existing.thumbnail : undefined);
  if (picture) record.thumbnail = picture;
  record.createdAt = existing && typeof existing.createdAt === 'string' ? existing.createdAt : now;
  record.updatedAt = now;
  // Only the entry saved over leaves its place, so a list holding one id twice still loses nothing.
  const next = [record, ...projects.filter((project) => project !== existing)];
  writeProjectList(storage ?? pageStorage(), next);
  return { project: record, projects: next };
}

/** The record with this thumbnail, in the record's field order: a new field goes before `createdAt`. */
function withThumbnail(project: ProjectRecord, thumbnail: string): ProjectRecord {
  if (Object.prototype.hasOwnProperty.call(project, 'thumbnail')) return { ...project, thumbnail };
  const record: StoredEntry = {};
  for (const [key, value] of Object.entries(project)) {
    if (key === 'createdAt') record.thumbnail = thumbnail;
    record[key] = value;
  }
  record.thumbnail = thumbnail;
  return record as unknown as ProjectRecord;
}

/**
 * The list with the (first) project of that id carrying a new thumbnail, every other field and
 * its place in the list as they were; written and returned. An unknown id gives the list as it
 * is and writes nothing. A refused write raises and changes neither the storage nor the list.
 */
export function replaceThumbnail(projects: ProjectList, projectId: string, thumbnail: string, storage?: Storage): ProjectList {
  const index = projects.findIndex((project) => project.id === projectId);
  if (index < 0) return projects;
  const next = projects.map((project, position) => (position === index ? withThumbnail(project, thumbnail) : project));
  writeProjectList(storage ?? pageStorage(), next);
  return next;
}

/** The list without the (first) project of that id, written and returned; an unknown id writes the list unchanged. */
export function deleteProject(projects: ProjectList, projectId: string, storage?: Storage): ProjectList {
  const index = projects.findIndex((project) => project.id === projectId);
  const next = projects.filter((_, position) => position !== index);
  writeProjectList(storage ?? pageStorage(), next);
  return next;
}

/** The stored appearance; each colour that is not text takes its default. Never fails. */
export function loadTheme(storage?: Storage): ThemeRecord {
  try {
    const text = (storage ?? pageStorage()).getItem(appearanceKey);
    const stored: unknown = text === null ? undefined : JSON.parse(text);
    if (!stored) return { ...defaultTheme };
    const theme = {} as ThemeRecord;
    for (const key of themeKeys) {
      const value = ownValue(stored, key);
      theme[key] = typeof value === 'string' ? value : defaultTheme[key];
    }
    return theme;
  } catch {
    return { ...defaultTheme };
  }
}

/** Stores the appearance; a refused write raises. */
export function saveTheme(theme: ThemeRecord, storage?: Storage): void {
  (storage ?? pageStorage()).setItem(appearanceKey, JSON.stringify(theme));
}
