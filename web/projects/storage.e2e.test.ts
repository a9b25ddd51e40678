import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, serveFolder, type StaticServer } from '../testing/browser';

declare global {
  interface Window {
    store: typeof import('./storage');
    model: typeof import('../model/parameters');
    /** Fills the storage under the key "filler" to within 256 characters of what it accepts; returns that size. */
    fillStorage: () => number;
  }
}

/** The store bundled on its own into a throw-away folder, on a bare page. */
async function buildTestPage(folder: string): Promise<void> {
  const entry = join(folder, 'entry.ts');
  await writeFile(
    entry,
    `export * as store from ${JSON.stringify(resolve(__dirname, 'storage.ts'))};
export * as model from ${JSON.stringify(resolve(__dirname, '../model/parameters.ts'))};`,
  );
  await build({
    configFile: false,
    logLevel: 'silent',
    root: folder,
    build: { outDir: join(folder, 'out'), minify: false, lib: { entry, formats: ['es'], fileName: () => 'storage.js' } },
  });
  await writeFile(
    join(folder, 'out', 'index.html'),
    `<!doctype html><meta charset="utf-8"><title>storage</title>
<script type="module">
  import { store, model } from './storage.js';
  function fillStorage() {
    let low = 0;
    let high = 16 * 1024 * 1024;
    while (high - low > 256) {
      const size = Math.ceil((low + high) / 2);
      try {
        localStorage.setItem('filler', 'x'.repeat(size));
        low = size;
      } catch {
        high = size;
      }
    }
    localStorage.setItem('filler', 'x'.repeat(low));
    return low;
  }
  Object.assign(window, { store, model, fillStorage });
</script>`,
  );
}

describe('the store over the browser’s own local storage', () => {
  let folder: string;
  let server: StaticServer;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    folder = await mkdtemp(join(tmpdir(), 'brivel-storage-'));
    await buildTestPage(folder);
    server = await serveFolder(join(folder, 'out'));
    browser = await launchBrowser();
    page = await (await browser.newContext()).newPage();
    await page.goto(server.url + '/index.html');
    await page.waitForFunction(() => window.store !== undefined);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  async function reload(): Promise<void> {
    await page.reload();
    await page.waitForFunction(() => window.store !== undefined);
  }

  it('keeps saved projects and the appearance across page loads', async () => {
    await page.evaluate(() => localStorage.clear());
    const saved = await page.evaluate(() => {
      const { store, model } = window;
      const list = store.loadProjects();
      store.saveTheme({ ...store.loadTheme(), accentColor: '#123456' });
      const first = store.saveProject(list, ' Garden ball ', { ...model.defaultParameters, diameter: 55 }, null, 'data:image/png;base64,AAAA');
      return store.saveProject(first.projects, 'Second', { ...model.defaultParameters }, null, null).projects;
    });
    await reload();
    const loaded = await page.evaluate(() => ({ projects: window.store.loadProjects(), theme: window.store.loadTheme() }));
    expect(loaded.projects.map((p) => [p.id, p.name, p.thumbnail, p.createdAt, p.parameters.diameter])).toEqual(
      saved.map((p) => [p.id, p.name, p.thumbnail, p.createdAt, p.parameters.diameter]),
    );
    expect(loaded.projects[1].name).toBe('Garden ball');
    expect(loaded.theme.accentColor).toBe('#123456');
  });

  it('migrates the older list once and backs up an unreadable list before replacing it', async () => {
    const result = await page.evaluate(() => {
      const { store, model } = window;
      localStorage.clear();
      const older = JSON.stringify([
        { id: 'old', name: 'Old ball', parameters: { template: 'golf', mode: 'lattice' }, createdAt: '2024-01-01T00:00:00.000Z', updatedAt: '2024-01-01T00:00:00.000Z' },
      ]);
      localStorage.setItem(store.olderProjectsKey, older);
      const migrated = store.loadProjects();
      const marker = localStorage.getItem(store.migrationMarkerKey);
      localStorage.setItem(store.projectsKey, '[{"id":"half-written"');
      const unreadable = store.loadProjects();
      store.saveProject(unreadable, 'After', { ...model.defaultParameters }, null, null);
      const keys = Object.keys(localStorage).filter((key) => key.startsWith(store.unreadableProjectsKeyPrefix));
      return {
        migrated: migrated.map((p) => [p.id, p.parameters.mode]),
        marker,
        olderKept: localStorage.getItem(store.olderProjectsKey) === older,
        unreadable,
        backups: keys.map((key) => localStorage.getItem(key)),
        now: store.loadProjects().map((p) => p.name),
      };
    });
    expect(result.migrated).toEqual([['old', 'perforated']]);
    expect(result.marker).toBeTruthy();
    expect(result.olderKept).toBe(true);
    expect(result.unreadable).toEqual([]);
    expect(result.backups).toEqual(['[{"id":"half-written"']);
    expect(result.now).toEqual(['After']);
  });

  it('raises the refused write of a full storage and leaves every stored text as it was', async () => {
    const result = await page.evaluate(() => {
      const { store, model } = window;
      localStorage.clear();
      const { projects } = store.saveProject([], 'Kept', { ...model.defaultParameters }, null, null);
      const low = window.fillStorage();
      const snapshot = () => JSON.stringify(Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)]));
      const before = snapshot();
      let error = '';
      try {
        store.saveProject(projects, 'Refused', { ...model.defaultParameters }, null, 'data:image/png;base64,' + 'A'.repeat(1000));
      } catch (caught) {
        error = (caught as Error).name;
      }
      const unchanged = snapshot() === before;
      // A write that does not grow an item still goes through when the storage is full.
      const same = localStorage.getItem(store.projectsKey)!;
      localStorage.setItem(store.projectsKey, same);
      return { error, unchanged, filler: low, projects: store.loadProjects().map((p) => p.name) };
    });
    expect(result.error).toBe('QuotaExceededError');
    expect(result.unchanged).toBe(true);
    expect(result.filler).toBeGreaterThan(1000);
    expect(result.projects).toEqual(['Kept']);
  });

  it('sets an unreadable list larger than the free space aside at a save that fits once it is moved', async () => {
    const result = await page.evaluate(() => {
      const { store, model } = window;
      localStorage.clear();
      const unreadable = '[' + 'x'.repeat(2_000_000);
      localStorage.setItem(store.projectsKey, unreadable);
      const low = window.fillStorage();
      // Room for the move and a list of one project, far from room for a copy.
      localStorage.setItem('filler', 'x'.repeat(low - 20_000));
      const backups = () => Object.keys(localStorage).filter((key) => key.startsWith(store.unreadableProjectsKeyPrefix));
      store.saveProject(store.loadProjects(), 'After', { ...model.defaultParameters }, null, null);
      const moved = backups().map((key) => localStorage.getItem(key) === unreadable);
      const names = store.loadProjects().map((p) => p.name);

      // The same list with the storage full: the save is refused and every text stays where it was.
      for (const key of backups()) localStorage.removeItem(key);
      localStorage.setItem(store.projectsKey, unreadable);
      localStorage.setItem('filler', 'x'.repeat(low));
      const state = () => Object.keys(localStorage).sort().map((key) => [key, localStorage.getItem(key)]);
      const before = state();
      let error = '';
      try {
        store.saveProject([], 'Refused', { ...model.defaultParameters }, null, 'data:image/png;base64,' + 'A'.repeat(1000));
      } catch (caught) {
        error = (caught as Error).name;
      }
      const after = state();
      const unchanged = after.length === before.length && after.every(([key, value], i) => key === before[i][0] && value === before[i][1]);
      localStorage.clear();
      return { moved, names, error, unchanged };
    });
    expect(result.moved).toEqual([true]);
    expect(result.names).toEqual(['After']);
    expect(result.error).toBe('QuotaExceededError');
    expect(result.unchanged).toBe(true);
  });
});
