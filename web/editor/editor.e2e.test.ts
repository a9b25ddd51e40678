import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { mkdir, stat } from 'node:fs/promises';
import { resolve } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { expectNotice, openStudio, type StudioSession } from '../testing/browser';
import { applyTemplate, findTemplate } from '../model/templates';
import { estimateStlBytes, formatFileSize } from './MetricsPanel';

// The editor on the built page with the real generation worker, in headless Chromium.

const screenshotFolder = resolve(process.cwd(), 'test-results', 'editor');
const exactly = (text: string) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);

/** Opens a template from the picker and reads the editor in the same task, before any build could answer. */
async function openTemplate(page: Page, name: string): Promise<Record<string, string>> {
  await page.locator('.home-topbar').getByRole('button', { name: 'Design new' }).click();
  const card = page.locator('.template-grid > button').filter({ has: page.locator('strong', { hasText: exactly(name) }) });
  await card.waitFor();
  // The first build is posted 320 ms after the editor opens: read in the task of the render that
  // shows the editor, the figures are those from before any build could answer.
  const firstMetrics = await card.evaluate(async (button) => {
    const editorShown = new Promise<void>((done) => {
      const observer = new MutationObserver(() => {
        if (!document.querySelector('.metrics-panel')) return;
        observer.disconnect();
        done();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    (button as HTMLButtonElement).click();
    await editorShown;
    const rows: Record<string, string> = {};
    for (const row of document.querySelectorAll('.metrics-panel .metric-row')) {
      rows[row.querySelector('span')!.textContent!] = row.querySelector('strong')!.textContent!;
    }
    rows.disabledExports = String(document.querySelectorAll('.export-actions button:disabled').length);
    const overlay = document.querySelector('.stage .build-overlay');
    rows.overlay = overlay?.textContent ?? '';
    rows.overlayRegion = overlay ? `${overlay.parentElement!.getAttribute('role')} ${overlay.parentElement!.getAttribute('aria-live')}` : '';
    return rows;
  });
  await page.locator('.control-panel').waitFor();
  return firstMetrics;
}

async function leaveEditor(page: Page) {
  await page.locator('.project-actions').getByRole('button', { name: 'Projects' }).click();
  await page.locator('.home-topbar').waitFor();
}

/** Section titles and group headings of the control panel, in display order. */
function panelOutline(page: Page): Promise<string[]> {
  return page.locator('.control-panel').evaluate((panel) =>
    Array.from(panel.querySelectorAll('.control-group-heading, .section-label > span:first-child')).map((element) =>
      element.classList.contains('control-group-heading') ? `# ${element.querySelector('strong')!.textContent}` : element.textContent!,
    ),
  );
}

const section = (page: Page, title: string): Locator =>
  page.locator('.control-panel .panel-section').filter({
    has: page.locator(':scope > .section-label > span:first-child', { hasText: exactly(title) }),
  });

/** The option buttons of the first segmented control of a section. */
const options = (scope: Locator): Locator => scope.locator('.segmented-control').first().locator('button');

const rangeField = (page: Page, label: string): Locator =>
  page.locator('.control-panel .range-field').filter({ has: page.getByRole('slider', { name: label, exact: true }) });

/** A slider row as its label, shown value (box or read-only text), hint and slider bounds. */
async function readField(field: Locator) {
  return field.evaluate((element) => {
    const slider = element.querySelector<HTMLInputElement>('input[type="range"]')!;
    const box = element.querySelector<HTMLInputElement>('input[type="number"]');
    return {
      label: slider.getAttribute('aria-label'),
      shown: box ? box.value : element.querySelector('.number-entry strong')!.textContent,
      hint: element.querySelector('.field-heading small')?.textContent ?? null,
      min: slider.min,
      max: slider.max,
      slider: slider.value,
    };
  });
}

function metric(page: Page, label: string): Promise<string> {
  return page
    .locator('.metrics-panel .metric-row')
    .filter({ has: page.locator('span', { hasText: exactly(label) }) })
    .locator('strong')
    .innerText();
}

function metricLabels(page: Page): Promise<string[]> {
  return page.locator('.metrics-panel .metric-row > span').allInnerTexts();
}

/** Waits until the latest build has a mesh that can be exported. */
async function meshReady(page: Page) {
  await page.locator('.primary-action:not([disabled])').waitFor();
}

async function typeNumber(page: Page, label: string, text: string) {
  const box = rangeField(page, label).locator('input[type="number"]');
  await box.fill(text);
  await box.blur();
}

/** Stores one project the way the studio does and reloads, so the dashboard offers it. */
async function storeProject(page: Page, name: string, parameters: Record<string, unknown>) {
  const stamp = '2026-01-31T09:05:00.000Z';
  const project = { id: `project-${name}`, name, parameters, createdAt: stamp, updatedAt: stamp };
  await page.evaluate((text) => localStorage.setItem('brivel.projects.v2', text), JSON.stringify([project]));
  await page.reload();
  await page.locator('.home-topbar').waitFor();
}

async function openProject(page: Page, name: string) {
  await page.getByRole('button', { name: `Open ${name}`, exact: true }).click();
  await page.locator('.control-panel').waitFor();
}

async function screenshot(page: Page, name: string) {
  await mkdir(screenshotFolder, { recursive: true });
  await page.screenshot({ path: resolve(screenshotFolder, `${name}.png`) });
}

describe('editor', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio();
    page = session.page;
    await page.locator('.home-topbar').waitFor();
  });
  afterAll(async () => session?.close());
  // Each case starts on the dashboard, also after a failed one.
  afterEach(async () => {
    if ((await page.locator('.editor-topbar').count()) > 0) await leaveEditor(page);
  });

  it('shows the ball sections in order, with dashes, disabled exports and the overlay until the first mesh', async () => {
    const first = await openTemplate(page, 'Full creativity');
    expect(first).toMatchObject({
      Template: 'Full creativity',
      Diameter: '72 mm',
      'Bounding size': '—',
      Volume: '—',
      'Surface area': '—',
      'STL estimate': '—',
      disabledExports: '2',
    });
    expect(await panelOutline(page)).toEqual([
      'Model colors',
      '# Ball',
      'Structure',
      'Pattern',
      'Dimensions',
      'Keychain',
      '# Bands & text',
      'Sport detailing',
      'Text & logos',
      'Mesh quality',
    ]);
    expect(await page.locator('.stage-heading > span').innerText()).toBe('Full creativity');
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('Airless lattice · 72 mm');
    expect(await page.locator('.project-title').innerText()).toMatch(/^Untitled full creativity ball\s+Unsaved$/);
    // The first build runs under the overlay, which sits in a live region that stays after it.
    expect([first.overlay, first.overlayRegion]).toEqual(['Updating preview', 'status polite']);
  });

  it('relabels and disables the patterns as the structure changes', async () => {
    await openTemplate(page, 'Full creativity');
    const structure = section(page, 'Structure');
    const patterns = options(section(page, 'Pattern'));
    const readPatterns = () =>
      patterns.evaluateAll((buttons) => buttons.map((b) => `${b.textContent}${(b as HTMLButtonElement).disabled ? ' (off)' : ''}`));
    expect(await readPatterns()).toEqual(['None (off)', 'Triangles', 'Hexagons', 'Dots (off)', 'Spikes (off)']);
    await options(structure).filter({ hasText: 'Solid' }).click();
    await options(section(page, 'Pattern')).filter({ hasText: exactly('None') }).click();
    expect(await section(page, 'Pattern').locator('.sub-control').count()).toBe(0);
    await options(structure).filter({ hasText: 'Perforated' }).click();
    expect(await readPatterns()).toEqual(['None (off)', 'Triangles', 'Hexagons', 'Circles', 'Spikes']);
    expect(await section(page, 'Pattern').locator('.is-active').innerText()).toBe('Circles');
    expect((await readField(rangeField(page, 'Hole diameter'))).label).toBe('Hole diameter');
    expect(await readField(rangeField(page, 'Hole count'))).toMatchObject({ shown: '42', hint: 'evenly distributed' });
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('Perforated · 72 mm');
  });

  it('labels a rugby ball by its length with the read-only ratio and the width hint', async () => {
    await openTemplate(page, 'Rugby');
    await typeNumber(page, 'Length', '72');
    expect(await readField(page.locator('.control-panel .range-field').first())).toMatchObject({ label: 'Length', shown: '72' });
    expect(await readField(rangeField(page, 'Length ratio'))).toMatchObject({
      shown: '1:1.52',
      hint: '≈ 47.4 mm wide',
      min: '1.2',
      max: '1.8',
    });
    expect(await metric(page, 'Length')).toBe('72 mm');
  });

  it('shows the fixed football panel count in place of the cell count', async () => {
    await openTemplate(page, 'Football');
    const row = page.locator('.control-panel .read-only-parameter');
    expect(await row.locator('span').first().innerText()).toMatch(/^Panel count\s*classic football layout$/);
    expect(await row.locator('strong').innerText()).toBe('32');
    expect(await page.getByRole('slider', { name: 'Cell count', exact: true }).count()).toBe(0);
    expect(await metric(page, 'Seams')).toBe('football');
  });

  it('shows the keychain rows with the hole the loop is built with', async () => {
    await openTemplate(page, 'Full creativity');
    await options(section(page, 'Keychain')).filter({ hasText: 'Add loop' }).click();
    const labels = await page.locator('.keychain-controls input[type="range"]').evaluateAll((s) => s.map((e) => e.getAttribute('aria-label')));
    expect(labels).toEqual(['Loop diameter', 'Hole diameter', 'Surface offset', 'Profile roundness', 'Loop rotation']);
    await page.getByRole('slider', { name: 'Loop diameter', exact: true }).fill('24');
    await page.getByRole('slider', { name: 'Hole diameter', exact: true }).fill('22');
    await page.getByRole('slider', { name: 'Loop diameter', exact: true }).fill('10');
    // The 10 mm loop is built with an 8.4 mm hole; the slider ends at 8, and the box shows it where the slider does.
    expect(await readField(rangeField(page, 'Hole diameter'))).toMatchObject({ shown: '8', slider: '8', max: '8' });
    expect(await readField(rangeField(page, 'Surface offset'))).toMatchObject({ min: '-5.5', max: '0.2' });
  });

  it('stores a diameter typed beyond the slider as typed', async () => {
    await openTemplate(page, 'Full creativity');
    await typeNumber(page, 'Diameter', '300');
    expect(await readField(rangeField(page, 'Diameter'))).toMatchObject({ shown: '300', max: '240', slider: '240' });
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('Airless lattice · 300 mm');
    expect(await metric(page, 'Diameter')).toBe('300 mm');
  });

  it('shows the figures of a plain solid sphere, and an STL estimate that matches the exported file', async () => {
    await openTemplate(page, 'Full creativity');
    await options(section(page, 'Structure')).filter({ hasText: 'Solid' }).click();
    await options(section(page, 'Pattern')).filter({ hasText: exactly('None') }).click();
    await meshReady(page);
    expect(await page.locator('.export-actions button:disabled').count()).toBe(0);
    expect(await page.locator('.build-overlay').count()).toBe(0);
    expect(await page.locator('.stage [role="status"][aria-live="polite"]').count()).toBe(1);
    await expect.poll(() => metric(page, 'Bounding size')).toBe('72 × 72 × 72');
    await screenshot(page, 'ball');
    const number = (text: string) => Number(text.replace(/[^\d]/g, ''));
    const volume = await metric(page, 'Volume');
    expect(volume).toMatch(/^\d{1,3}(,\d{3})* mm³$/);
    expect(number(volume) / ((4 / 3) * Math.PI * 36 ** 3)).toBeCloseTo(1, 1);
    const area = await metric(page, 'Surface area');
    expect(area).toMatch(/^\d{1,3}(,\d{3})* mm²$/);
    expect(number(area) / (4 * Math.PI * 36 ** 2)).toBeCloseTo(1, 1);

    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('.primary-action').click()]);
    const file = await download.path();
    const bytes = (await stat(file)).size;
    expect((bytes - 84) % 50).toBe(0);
    expect(bytes).toBe(estimateStlBytes((bytes - 84) / 50));
    expect(await metric(page, 'STL estimate')).toBe(formatFileSize(bytes));
    await expectNotice(page, 'STL exported successfully.');
  });

  it('shows the stand sections, rows and heading', async () => {
    const first = await openTemplate(page, 'Ball stand');
    expect(first).toMatchObject({ 'Base size': '86 mm', 'Ball diameter': '72 mm', 'Socket depth': '8 mm' });
    expect(await panelOutline(page)).toEqual([
      'Model colors',
      '# Ball fit',
      'Socket',
      '# Stand',
      'Base',
      '# Front label',
      'Mesh quality',
    ]);
    const captions = await page.locator('.model-color-grid strong').allInnerTexts();
    expect(captions).toEqual(['Stand', 'Text']);
    expect(await page.locator('.stage-heading > span').innerText()).toBe('Ball stand');
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('circle stand · 86 mm');
    expect(await metricLabels(page)).toEqual([
      'Template',
      'Base size',
      'Bounding size',
      'Ball diameter',
      'Socket depth',
      'Volume',
      'Surface area',
      'STL estimate',
    ]);
    expect(await page.locator('.quality-note span').innerText()).toBe(
      'The spherical socket and front label are included in the closed export mesh.',
    );
    await meshReady(page);
    await screenshot(page, 'stand');
  });

  it('shows a refused design on an alert card that goes with the next edit', async () => {
    await storeProject(page, 'Dotted lattice', { mode: 'lattice', pattern: 'dots', quality: 'draft' });
    await openProject(page, 'Dotted lattice');
    const card = page.locator('.stage .error-card[role="alert"]');
    await card.waitFor();
    expect(await card.locator('strong').innerText()).toBe('Couldn’t build this combination');
    expect((await card.locator('div > span').innerText()).length).toBeGreaterThan(0);
    expect(await page.locator('.export-actions button:disabled').count()).toBe(2);
    await screenshot(page, 'error');
    await options(section(page, 'Structure')).filter({ hasText: 'Solid' }).click();
    await expect.poll(() => page.locator('.error-card').count()).toBe(0);
    await meshReady(page);
    expect(await page.locator('.error-card').count()).toBe(0);
  });

  it('says in the metrics panel that a loop the ball has no room for is left out, until the loop is taken away', async () => {
    // A loop over the 12 mm pole hole of a perforated baseball cannot touch the ball.
    const baseball = applyTemplate(findTemplate('baseball'), '#d9653b');
    await storeProject(page, 'Loose loop', {
      ...baseball,
      mode: 'perforated',
      pattern: 'dots',
      density: 1,
      featureWidth: 12,
      diameter: 73,
      keychainEnabled: true,
      quality: 'draft',
    });
    const rowsBefore = async () => (await page.locator('.metrics-panel .metric-row').allInnerTexts()).length;
    await openProject(page, 'Loose loop');
    const warnings = page.locator('.metrics-panel .build-warnings');
    await expect.poll(() => warnings.locator('li').allInnerTexts()).toContain('The keychain loop cannot touch the ball and is left out.');
    expect(await warnings.getAttribute('aria-live')).toBe('polite');
    const rows = await rowsBefore();
    await screenshot(page, 'loose-loop');
    await options(section(page, 'Keychain')).filter({ hasText: 'Off' }).click();
    await expect.poll(() => warnings.locator('li').allInnerTexts()).not.toContain('The keychain loop cannot touch the ball and is left out.');
    await meshReady(page);
    expect(await rowsBefore()).toBe(rows);
  });

  it('opens a stored design with odd values and shows them as stored', async () => {
    await storeProject(page, 'Odd values', { ballColor: 123456, markingColor: null, mode: 'wobbly', quality: 'draft' });
    await openProject(page, 'Odd values');
    expect(await page.locator('.model-color-grid small').allInnerTexts()).toEqual(['123456', '#F2F1EA', 'NULL']);
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('wobbly · 72 mm');
    expect(await options(section(page, 'Structure')).locator('.is-active').count()).toBe(0);
  });

  it('raised no page errors', () => {
    expect(session.errors).toEqual([]);
  });
});

describe('editor in German', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio({ locale: 'de-DE' });
    page = session.page;
    await page.locator('.home-topbar').waitFor();
  });
  afterAll(async () => session?.close());
  // Each case starts on the dashboard, also after a failed one.
  afterEach(async () => {
    if ((await page.locator('.editor-topbar').count()) > 0) await leaveEditor(page);
  });

  it('writes hints, read-only values and figures with German numbers and stored values without', async () => {
    await openTemplate(page, 'Rugby');
    await typeNumber(page, 'Length', '72.5');
    expect(await readField(rangeField(page, 'Length ratio'))).toMatchObject({ shown: '1:1,52', hint: '≈ 47,7 mm wide' });
    expect(await metric(page, 'Length')).toBe('72.5 mm');
    expect(await page.locator('.stage-heading > strong').innerText()).toBe('Perforated · 72.5 mm');
    await leaveEditor(page);
    await openTemplate(page, 'Full creativity');
    await options(section(page, 'Structure')).filter({ hasText: 'Solid' }).click();
    await options(section(page, 'Pattern')).filter({ hasText: exactly('None') }).click();
    await typeNumber(page, 'Diameter', '100');
    await meshReady(page);
    await expect.poll(() => metric(page, 'Bounding size')).toBe('100 × 100 × 100');
    expect(await metric(page, 'Volume')).toMatch(/^5\d\d\.\d{3} mm³$/);
    expect(await metric(page, 'Surface area')).toMatch(/^3\d\.\d{3} mm²$/);
    expect(await metric(page, 'STL estimate')).toMatch(/^\d+ KB$|^\d+\.\d MB$/);
    expect(session.errors).toEqual([]);
  });
});
