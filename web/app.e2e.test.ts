import { mkdir, readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Worker } from 'playwright-core';
import { expectNotice, openStudio, type StudioSession } from './testing/browser';

// The studio's flows on the built page, with the real worker and kernel: from the dashboard to the
// editor and back, saving, duplicating, deleting and exporting, and storage that refuses writes.

const shotFolder = resolve(process.cwd(), 'test-results');
const projectsKey = 'brivel.projects.v2';

interface StoredProject {
  id: string;
  name: string;
  parameters: Record<string, unknown>;
  thumbnail?: string;
  createdAt: string;
  updatedAt: string;
}

/** A stored project in draft quality, so that its builds stay quick. */
function draftProject(id: string, name: string, extra: Partial<StoredProject> = {}): StoredProject {
  return {
    id,
    name,
    parameters: { template: 'ping-pong', mode: 'perforated', pattern: 'dots', diameter: 40, quality: 'draft', ballColor: '#f2c900' },
    createdAt: '2026-01-31T09:05:00.000Z',
    updatedAt: '2026-01-31T09:05:00.000Z',
    ...extra,
  };
}

async function storedProjects(page: Page): Promise<StoredProject[]> {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]'), projectsKey);
}

async function seedProjects(page: Page, projects: StoredProject[]) {
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [projectsKey, JSON.stringify(projects)] as const);
  await page.reload();
  await page.waitForSelector('.app-shell');
}

async function toastText(page: Page) {
  return (await page.locator('.toast').count()) > 0 ? page.locator('.toast').innerText() : null;
}

/** The dashboard's project names, in order. */
async function cardNames(page: Page) {
  return page.locator('.dashboard-card-body strong').allInnerTexts();
}

async function saveState(page: Page) {
  return page.locator('.project-title i').innerText();
}

async function waitForBuild(page: Page) {
  await page.locator('.export-actions .primary-action:not([disabled])').waitFor();
}

async function openTemplate(page: Page, name: string) {
  await page.locator('.home-topbar').getByRole('button', { name: 'Design new' }).click();
  await page.locator(`.template-grid > button:has(strong:text-is("${name}"))`).click();
  await page.locator('.view-editor').waitFor();
}

async function backToProjects(page: Page) {
  await page.locator('.project-actions').getByRole('button', { name: 'Projects' }).click();
  await page.locator('.view-projects').waitFor();
}

/** The dashboard from whichever view is shown. */
async function showDashboard(page: Page) {
  if ((await page.locator('.view-editor').count()) > 0) await backToProjects(page);
  if ((await page.locator('.view-templates').count()) > 0) {
    await page.locator('.home-topbar').getByRole('button', { name: 'Projects' }).click();
  }
  await page.locator('.view-projects').waitFor();
}

/** Live dedicated workers of the page. */
/** Pixels of a picture (an address the page can load) in the tones the test balls are painted in. */
function pictureTones(page: Page, source: string) {
  return page.evaluate(async (address) => {
    const image = new Image();
    image.src = address;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    const count = { yellow: 0, blue: 0, red: 0 };
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if (r > 150 && g > 110 && b < 70) count.yellow += 1;
      if (b > 140 && r < 100 && b > g + 50) count.blue += 1;
      if (r > 140 && g < 80 && b < 80) count.red += 1;
    }
    return count;
  }, source);
}

function trackWorkers(page: Page) {
  const live = new Set<Worker>();
  page.on('worker', (worker) => {
    live.add(worker);
    worker.on('close', () => live.delete(worker));
  });
  return live;
}

describe('studio flows', () => {
  let session: StudioSession;
  let page: Page;
  let workers: Set<Worker>;
  beforeAll(async () => {
    await mkdir(shotFolder, { recursive: true });
    session = await openStudio();
    page = session.page;
    workers = trackWorkers(page);
    await page.waitForSelector('.app-shell');
  });
  afterAll(async () => session?.close());

  it('starts on the empty dashboard with no generation worker', async () => {
    expect(await page.locator('#root > .app-shell').getAttribute('class')).toBe('app-shell view-projects');
    expect(await page.locator('.dashboard-projects > *').count()).toBe(1);
    expect(await page.locator('.dashboard-empty').innerText()).toBe('Saved projects will appear here.');
    expect(await page.locator('.home-topbar .is-active').innerText()).toBe('Projects');
    expect(workers.size).toBe(0);
    expect(await page.evaluate((key) => localStorage.getItem(key), projectsKey)).toBeNull();
  });

  it('shows the twelve templates and goes back', async () => {
    await page.locator('.new-design-card').click();
    expect(await page.locator('.template-grid > button').count()).toBe(12);
    expect(await page.locator('.home-topbar .is-active').innerText()).toBe('Design new');
    await page.screenshot({ path: resolve(shotFolder, 'app-picker.png'), animations: 'disabled' });
    await page.locator('.back-link').click();
    await page.locator('.view-projects').waitFor();
  });

  it('opens a template in the editor: notice, "Unsaved", one worker, a build that enables export', async () => {
    await openTemplate(page, 'Ping-pong');
    await expectNotice(page, 'Ping-pong template opened.');
    expect(await page.locator('.project-title span').innerText()).toBe('Untitled ping-pong ball');
    expect(await saveState(page)).toBe('Unsaved');
    expect(await page.locator('.home-topbar').count()).toBe(0);
    expect(await page.locator('.workspace > *').evaluateAll((els) => els.map((e) => e.className))).toEqual([
      'control-panel',
      'stage',
      'metrics-panel',
    ]);
    // Draft geometry keeps the builds of this file quick.
    await page.locator('.control-panel').getByRole('button', { name: 'Draft', exact: true }).click();
    await waitForBuild(page);
    expect(await page.locator('.export-actions button:disabled').count()).toBe(0);
    expect(workers.size).toBe(1);
    expect(await saveState(page)).toBe('Unsaved');
    await page.screenshot({ path: resolve(shotFolder, 'app-editor.png'), animations: 'disabled' });
  });

  it('hides a notice 3.5 s after it was set', async () => {
    await page.locator('.toast').waitFor({ state: 'detached' });
  });

  it('saves through the dialog with a thumbnail, then saves at once under the same id', async () => {
    await page.locator('.project-actions').getByRole('button', { name: 'Save', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Save project' });
    await dialog.waitFor();
    const field = dialog.getByLabel('Project name');
    expect(await field.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await field.inputValue()).toBe('Untitled ping-pong ball');
    await field.fill('  Ball  ');
    await field.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await expectNotice(page, 'Saved “Ball”.');
    expect(await saveState(page)).toBe('Saved');
    const [first] = await storedProjects(page);
    expect(first.name).toBe('Ball');
    expect(first.thumbnail).toMatch(/^data:image\/webp;base64,/);
    expect(first.parameters.template).toBe('ping-pong');

    await page.locator('.project-actions').getByRole('button', { name: 'Save', exact: true }).click();
    expect(await page.getByRole('dialog').count()).toBe(0);
    const [again] = await storedProjects(page);
    expect(again).toMatchObject({ id: first.id, createdAt: first.createdAt });
    expect(again.updatedAt >= first.updatedAt).toBe(true);
  });

  it('leaves the editor without asking and stops the worker; the card shows the thumbnail', async () => {
    await backToProjects(page);
    await expect.poll(() => workers.size).toBe(0);
    expect(await cardNames(page)).toEqual(['Ball']);
    expect(await page.locator('.dashboard-preview img').getAttribute('src')).toMatch(/^data:image\/webp;base64,/);
    expect(await page.getByRole('button', { name: 'Open Ball', exact: true }).count()).toBe(1);
  });

  it('reopens the project as "Saved" and goes back to "Saved" when a change is undone', async () => {
    await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    await expectNotice(page, 'Opened “Ball”.');
    expect(await saveState(page)).toBe('Saved');
    const slider = page.getByRole('slider', { name: 'Diameter', exact: true });
    await slider.focus();
    await slider.press('ArrowRight');
    expect(await saveState(page)).toBe('Unsaved');
    await slider.press('ArrowLeft');
    expect(await saveState(page)).toBe('Saved');
    await backToProjects(page);
  });

  it('duplicates twice to “Ball copy copy” at the head of the list', async () => {
    await showDashboard(page);
    await page.getByRole('button', { name: 'Duplicate Ball', exact: true }).click();
    await expectNotice(page, 'Created “Ball copy”.');
    await page.getByRole('button', { name: 'Duplicate Ball copy', exact: true }).click();
    await expectNotice(page, 'Created “Ball copy copy”.');
    expect(await cardNames(page)).toEqual(['Ball copy copy', 'Ball copy', 'Ball']);
    const stored = await storedProjects(page);
    expect(stored.map((p) => p.name)).toEqual(['Ball copy copy', 'Ball copy', 'Ball']);
    expect(new Set(stored.map((p) => p.id)).size).toBe(3);
    expect(stored[0].thumbnail).toBe(stored[2].thumbnail);
  });

  it('asks before deleting: no (button or Escape) keeps the project, yes deletes it', async () => {
    await page.locator('.toast').waitFor({ state: 'detached' });
    const question = page.getByRole('alertdialog', { name: 'Delete “Ball copy” from your saved projects?' });

    await page.getByRole('button', { name: 'Delete Ball copy', exact: true }).click();
    await question.waitFor();
    await question.getByRole('button', { name: 'Cancel' }).click();
    await question.waitFor({ state: 'detached' });
    expect(await toastText(page)).toBeNull();
    expect(await cardNames(page)).toEqual(['Ball copy copy', 'Ball copy', 'Ball']);

    await page.getByRole('button', { name: 'Delete Ball copy', exact: true }).click();
    await question.waitFor();
    await page.keyboard.press('Escape');
    await question.waitFor({ state: 'detached' });
    expect(await toastText(page)).toBeNull();
    expect((await storedProjects(page)).length).toBe(3);

    await page.getByRole('button', { name: 'Delete Ball copy', exact: true }).click();
    await question.waitFor();
    // The question opens on its safe answer; Tab moves to "Delete" and Enter answers it.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expectNotice(page, 'Project deleted.');
    expect(await cardNames(page)).toEqual(['Ball copy copy', 'Ball']);
    expect((await storedProjects(page)).map((p) => p.name)).toEqual(['Ball copy copy', 'Ball']);
    await page.screenshot({ path: resolve(shotFolder, 'app-dashboard.png'), animations: 'disabled' });
  });

  it.each([
    ['stl', 'Export STL', 'brivel-ball.stl', 'STL exported successfully.'],
    ['3mf', '3MF', 'brivel-ball.3mf', '3MF exported successfully.'],
  ])('exports %s as a download', async (format, button, fileName, notice) => {
    if ((await page.locator('.view-editor').count()) === 0) {
      await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    }
    await waitForBuild(page);
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: button, exact: true }).click()]);
    expect(download.suggestedFilename()).toBe(fileName);
    await expectNotice(page, notice);
    expect(await page.locator('.export-actions button:disabled').count()).toBe(0);
    // Disabled while it ran, the button pressed has the focus again.
    expect(await page.getByRole('button', { name: button, exact: true }).evaluate((b) => b === document.activeElement)).toBe(true);
    const bytes = await readFile((await download.path())!);
    if (format === 'stl') {
      const triangles = bytes.readUInt32LE(80);
      expect(triangles).toBeGreaterThan(0);
      expect(bytes.length).toBe(84 + 50 * triangles);
    } else {
      expect(bytes.subarray(0, 2).toString('latin1')).toBe('PK');
    }
  });

  it('raised no page errors', () => {
    expect(session.errors).toEqual([]);
  });
});

/**
 * Kept in every page before its own scripts: while `window.__replies.hold` is set, the replies of the
 * generation workers wait in `window.__replies.held` until `release()` hands them on in order. The
 * builds themselves run as always; only their arrival at the studio is put off.
 */
const replyHolder = `(() => {
  const add = EventTarget.prototype.addEventListener;
  const replies = (window.__replies = { hold: false, held: [], release() {
    replies.hold = false;
    for (const deliver of replies.held.splice(0)) deliver();
  } });
  Worker.prototype.addEventListener = function (type, listener, options) {
    if (type !== 'message' || typeof listener !== 'function') return add.call(this, type, listener, options);
    return add.call(this, type, function (event) {
      if (replies.hold) replies.held.push(() => listener.call(this, event));
      else listener.call(this, event);
    }, options);
  };
})();`;

declare global {
  interface Window {
    __replies: { hold: boolean; held: unknown[]; release(): void };
  }
}

describe('thumbnails of saved projects', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio();
    page = session.page;
    await page.addInitScript(replyHolder);
    await page.reload();
    await page.waitForSelector('.app-shell');
  });
  afterAll(async () => session?.close());

  const save = async () => {
    await page.locator('.project-actions').getByRole('button', { name: 'Save', exact: true }).click();
  };
  const storedProject = async (id: string) => (await storedProjects(page)).find((p) => p.id === id)!;
  /** Saves the open project at once and waits until the save is stored (its notice may be shown already). */
  const saveAgain = async (id: string) => {
    const before = (await storedProject(id)).updatedAt;
    await save();
    await expect.poll(async () => (await storedProject(id)).updatedAt).not.toBe(before);
    return storedProject(id);
  };
  const setBallColor = (color: string) => page.getByLabel('Ball color', { exact: true }).fill(color);
  /** The generation replies wait from now on until `releaseReplies`. */
  const holdReplies = () => page.evaluate(() => void (window.__replies.hold = true));
  const releaseReplies = () => page.evaluate(() => window.__replies.release());
  /** Waits until the reply to the build in flight is held back. */
  const replyHeld = () => page.waitForFunction(() => window.__replies.held.length > 0);

  const tones = (thumbnail: string | undefined) => pictureTones(page, thumbnail ?? '');

  it('keep a project’s own picture while its first build runs, then take that build’s', async () => {
    const ownPicture = 'data:image/png;base64,b3duIHBpY3R1cmU=';
    await seedProjects(page, [
      draftProject('first', 'First'),
      draftProject('second', 'Second', { thumbnail: ownPicture, parameters: { ...draftProject('', '').parameters, diameter: 60 } }),
    ]);
    // The first design is built, so the viewport holds its mesh.
    await page.getByRole('button', { name: 'Open First', exact: true }).click();
    await waitForBuild(page);
    await backToProjects(page);
    // Saved at once after opening, while the stage still shows the first design.
    await holdReplies();
    await page.getByRole('button', { name: 'Open Second', exact: true }).click();
    await save();
    await expectNotice(page, 'Saved “Second”.');
    expect(await page.locator('.build-overlay').count()).toBe(1);
    const saved = await storedProject('second');
    expect(saved.thumbnail).toBe(ownPicture);
    await replyHeld();
    await releaseReplies();
    await waitForBuild(page);
    await expect.poll(async () => (await storedProject('second')).thumbnail).not.toBe(ownPicture);
    const second = await storedProject('second');
    expect(second).toEqual({ ...saved, thumbnail: second.thumbnail });
    expect(second.thumbnail).toMatch(/^data:image\/webp;base64,/);
    expect((await tones(second.thumbnail)).yellow).toBeGreaterThan(1000);
    expect(session.errors).toEqual([]);
  });

  it('take the picture of the build a save was made during, once it is ready', async () => {
    await seedProjects(page, [draftProject('ball', 'Ball'), draftProject('other', 'Other')]);
    await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    await waitForBuild(page);
    await save();
    await expectNotice(page, 'Saved “Ball”.');
    const yellow = (await storedProject('ball')).thumbnail;
    const before = await tones(yellow);
    expect(before.yellow).toBeGreaterThan(1000);
    expect(before.blue).toBe(0);

    await holdReplies();
    await setBallColor('#2050f0');
    await page.getByText('Updating preview').waitFor();
    const saved = await saveAgain('ball');
    expect(saved.parameters.ballColor).toBe('#2050f0');
    // No picture of the yellow design for the blue one while the blue one builds.
    expect(saved).not.toHaveProperty('thumbnail');
    await replyHeld();
    await releaseReplies();
    await waitForBuild(page);
    await expect.poll(async () => (await storedProject('ball')).thumbnail).toMatch(/^data:image\/webp;base64,/);

    // Only the picture changed: the other fields, the order and the "Saved" state are as saved.
    const list = await storedProjects(page);
    expect(list.map((p) => p.id)).toEqual(['ball', 'other']);
    expect(list[0]).toEqual({ ...saved, thumbnail: list[0].thumbnail });
    expect(await saveState(page)).toBe('Saved');
    const blue = await tones(list[0].thumbnail);
    expect(blue.yellow).toBe(0);
    expect(blue.blue).toBeGreaterThan(1000);
    // The same picture a save of the built design takes.
    expect((await saveAgain('ball')).thumbnail).toBe(list[0].thumbnail);

    await backToProjects(page);
    expect(await page.locator('.dashboard-card[data-project-id="ball"] img').getAttribute('src')).toBe(list[0].thumbnail);
    expect(session.errors).toEqual([]);
  });

  it('store none when the editor is left at once after a save during a build, and take it when the project is next built', async () => {
    await seedProjects(page, [draftProject('ball', 'Ball')]);
    await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    await waitForBuild(page);
    await save();
    await expectNotice(page, 'Saved “Ball”.');
    expect((await tones((await storedProject('ball')).thumbnail)).yellow).toBeGreaterThan(1000);

    await holdReplies();
    await setBallColor('#2050f0');
    await page.getByText('Updating preview').waitFor();
    const saved = await saveAgain('ball');
    await backToProjects(page);
    await releaseReplies();
    // The card holds the placeholder, not the yellow picture of the design before the change.
    expect(await storedProject('ball')).toEqual(saved);
    expect(saved).not.toHaveProperty('thumbnail');
    const card = page.locator('.dashboard-card[data-project-id="ball"] .dashboard-preview');
    expect(await card.locator('img').count()).toBe(0);
    expect(await card.locator('.project-orb').count()).toBe(1);

    await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    await waitForBuild(page);
    await expect.poll(async () => (await storedProject('ball')).thumbnail).toMatch(/^data:image\/webp;base64,/);
    const built = await storedProject('ball');
    expect(built).toEqual({ ...saved, thumbnail: built.thumbnail });
    expect(await tones(built.thumbnail)).toMatchObject({ yellow: 0 });
    expect((await tones(built.thumbnail)).blue).toBeGreaterThan(1000);
    expect(await saveState(page)).toBe('Saved');
    expect(session.errors).toEqual([]);
  });

  it('store none when the design is changed again before the build ends', async () => {
    const ownPicture = 'data:image/png;base64,b3duIHBpY3R1cmU=';
    await seedProjects(page, [draftProject('ball', 'Ball', { thumbnail: ownPicture })]);
    await page.getByRole('button', { name: 'Open Ball', exact: true }).click();
    await waitForBuild(page);

    await holdReplies();
    await setBallColor('#e02020');
    const saved = await saveAgain('ball');
    expect(saved).toMatchObject({ parameters: { ballColor: '#e02020' } });
    expect(saved).not.toHaveProperty('thumbnail');
    // The build of the saved design ends; its reply arrives only after the next change.
    await replyHeld();
    await setBallColor('#f2c900');
    await releaseReplies();
    await waitForBuild(page);
    expect(await saveState(page)).toBe('Unsaved');
    // The studio runs the effects of a render before it makes the next one: once the dashboard is
    // shown, a picture taken of that build would be stored.
    await backToProjects(page);
    expect(await storedProject('ball')).toEqual(saved);
    // The saved design has no picture of its own yet: the card shows its placeholder, not the old one.
    expect(await page.locator('.dashboard-card[data-project-id="ball"] .dashboard-preview img').count()).toBe(0);
    expect(session.errors).toEqual([]);
  });
});

describe('stored data the studio must survive', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio();
    page = session.page;
    await page.waitForSelector('.app-shell');
  });
  afterAll(async () => session?.close());

  it('shows a project whose date is broken with an empty date line', async () => {
    await seedProjects(page, [draftProject('broken', 'Broken date', { updatedAt: 'not a date' }), draftProject('fine', 'Fine')]);
    expect(await cardNames(page)).toEqual(['Broken date', 'Fine']);
    const dates = await page.locator('.dashboard-card-body > small').allInnerTexts();
    expect(dates[0]).toBe('');
    expect(dates[1]).toBe('Jan 31, 2026');
    expect(session.errors).toEqual([]);
  });

  it('keeps everything as stored when the storage is full: save, duplicate', async () => {
    await seedProjects(page, [draftProject('kept', 'Kept')]);
    const before = await page.evaluate((key) => localStorage.getItem(key), projectsKey);
    // Fill the storage to its quota.
    await page.evaluate(() => {
      const chunk = 'x'.repeat(256 * 1024);
      for (let n = 0; ; n += 1) {
        try {
          localStorage.setItem(`filler.${n}`, chunk);
        } catch {
          break;
        }
      }
      for (let size = 128 * 1024; size >= 1; size = Math.floor(size / 2)) {
        try {
          localStorage.setItem(`filler.small.${size}`, 'x'.repeat(size));
        } catch {
          // that much no longer fits
        }
      }
    });

    await page.getByRole('button', { name: 'Duplicate Kept', exact: true }).click();
    await expectNotice(page, /quota/i);
    expect(await cardNames(page)).toEqual(['Kept']);

    await openTemplate(page, 'Full creativity');
    await page.locator('.project-actions').getByRole('button', { name: 'Save', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Save project' });
    await dialog.getByLabel('Project name').fill('Too big');
    await dialog.getByRole('button', { name: 'Save project' }).click();
    await expectNotice(page, 'Full creativity template opened.');
    const refusal = await expectNotice(page, /./);
    expect(refusal.text).toMatch(/quota/i);
    expect(refusal.text).not.toMatch(/^Saved/);
    expect(await dialog.count()).toBe(1);
    expect(await saveState(page)).toBe('Unsaved');
    await dialog.getByRole('button', { name: 'Cancel saving' }).click();
    await backToProjects(page);
    expect(await cardNames(page)).toEqual(['Kept']);
    expect(await page.evaluate((key) => localStorage.getItem(key), projectsKey)).toBe(before);
    expect(session.errors).toEqual([]);
  });

  it('keeps the project when its deletion cannot be written', async () => {
    await page.addInitScript((key) => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (name: string, value: string) {
        if (name === key) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return setItem.call(this, name, value);
      };
    }, projectsKey);
    await page.evaluate(() => localStorage.clear());
    await seedProjects(page, [draftProject('kept', 'Kept')]);
    await page.getByRole('button', { name: 'Delete Kept', exact: true }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Delete' }).click();
    await expectNotice(page, 'The quota has been exceeded.');
    expect(await cardNames(page)).toEqual(['Kept']);
    expect((await storedProjects(page)).map((p) => p.id)).toEqual(['kept']);
    expect(session.errors).toEqual([]);
  });
});

describe('focus, notices and the figures of the design being edited', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio({ folder: process.env.STUDIO_DIST });
    page = session.page;
    await page.waitForSelector('.app-shell');
    const plain = draftProject('', '').parameters;
    await seedProjects(page, [
      draftProject('first', 'First'),
      draftProject('second', 'Second'),
      draftProject('blue', 'Blue', { parameters: { ...plain, diameter: 60, ballColor: '#2050f0' } }),
    ]);
  });
  afterAll(async () => session?.close());

  /** What holds the focus: its accessible label or text, and whether it sits in `scope`. */
  const focused = (scope = 'body') =>
    page.evaluate((selector) => {
      const active = document.activeElement as HTMLElement | null;
      return {
        name: active?.getAttribute('aria-label') ?? active?.textContent?.trim() ?? '',
        inside: Boolean(active && active !== document.body && document.querySelector(selector)?.contains(active)),
      };
    }, scope);

  /** Pixels of the stage that carry the yellow of the seeded balls. */
  async function yellowPixels() {
    const picture = (await page.locator('.stage').screenshot({ animations: 'disabled' })).toString('base64');
    return (await pictureTones(page, `data:image/png;base64,${picture}`)).yellow;
  }

  it('opens a project from the keyboard onto the editor’s first control', async () => {
    await page.getByRole('button', { name: 'Open First', exact: true }).focus();
    await page.keyboard.press('Enter');
    await page.locator('.control-panel').waitFor();
    expect((await focused('.control-panel')).inside).toBe(true);
  });

  it('keeps Tab and Shift+Tab inside the save dialog and gives focus back to its opener', async () => {
    const title = page.locator('.project-title');
    const dialog = page.getByRole('dialog', { name: 'Save project' });
    await title.focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor();
    expect(await focused('.save-project-dialog')).toEqual({ name: '', inside: true });
    const walk = async (key: string) => {
      const names: string[] = [];
      for (let step = 0; step < 3; step += 1) {
        await page.keyboard.press(key);
        const now = await focused('.save-project-dialog');
        expect(now.inside).toBe(true);
        names.push(now.name);
      }
      return names;
    };
    // The name field has no label of its own here: it reads as ''.
    expect(await walk('Tab')).toEqual(['Save project', 'Cancel saving', '']);
    expect(await walk('Shift+Tab')).toEqual(['Cancel saving', 'Save project', '']);

    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await title.evaluate((button) => button === document.activeElement)).toBe(true);

    await page.keyboard.press('Enter');
    await dialog.waitFor();
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await title.evaluate((button) => button === document.activeElement)).toBe(true);
    // A notice is announced politely.
    expect((await expectNotice(page, 'Saved “First”.')).role).toBe('status');
  });

  it('after a delete, gives focus to the same control of the card in its place', async () => {
    await waitForBuild(page);
    expect(await yellowPixels()).toBeGreaterThan(100);
    await backToProjects(page);
    // Back on the dashboard, on the card of the design just left.
    expect((await focused()).name).toBe('Open First');
    await page.getByRole('button', { name: 'Delete First', exact: true }).focus();
    await page.keyboard.press('Enter');
    await page.getByRole('alertdialog').waitFor();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expectNotice(page, 'Project deleted.');
    expect(await cardNames(page)).toEqual(['Second', 'Blue']);
    expect((await focused('.dashboard-projects')).name).toBe('Delete Second');
  });

  it('shows no mesh and no figures of the design before until the opened one is built', async () => {
    // The new worker's kernel is held back, so that the build of the opened design cannot end yet.
    let releaseKernel = () => {};
    const kernelHeld = new Promise<void>((done) => (releaseKernel = done));
    await session.context.route('**/*.wasm', async (route) => {
      await kernelHeld;
      await route.continue();
    });
    await page.getByRole('button', { name: 'Open Blue', exact: true }).click();
    await page.locator('.metrics-panel').waitFor();
    const figures = () =>
      page.locator('.metrics-panel .metric-row').evaluateAll((rows) =>
        Object.fromEntries(rows.map((row) => [row.querySelector('span')!.textContent, row.querySelector('strong')!.textContent])),
      );
    const dashes = { 'Bounding size': '—', Volume: '—', 'Surface area': '—', 'STL estimate': '—' };
    expect(await figures()).toMatchObject({ Template: 'Ping-pong', Diameter: '60 mm', ...dashes });
    expect(await page.locator('.export-actions button:disabled').count()).toBe(2);
    expect(await yellowPixels()).toBe(0);
    releaseKernel();
    await session.context.unrouteAll({ behavior: 'wait' });
    await waitForBuild(page);
    // The ball is sized by its outer surface; the holes over the axis points leave its box a little short.
    expect((await figures())['Bounding size']).toMatch(/^59\.8 × 59\.8 × 59\.8$/);
    expect(session.errors).toEqual([]);
  });
});
