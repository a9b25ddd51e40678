import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { openStudio, type StudioSession } from '../testing/browser';
import {
  expectNotice,
  leaveEditor,
  openProject,
  recordBuilds,
  rangeRow,
  rowLabels,
  seedProjects,
  segmentedAfter,
  slider,
  waitForBuildOf,
} from './panel-browser';

// The custom band editor and the markings panel on the built page with the real generation worker:
// lists up to their limits, placement and band choices, logo files and text outlines on the ball.

const shotFolder = resolve(process.cwd(), 'test-results');
const fixture = (name: string) => resolve(process.cwd(), 'web/editor/fixtures', name);

/** A small solid ball in draft quality, so that builds stay quick. */
const ball = (extra: Record<string, unknown> = {}) => ({
  template: 'creative',
  mode: 'solid',
  pattern: 'none',
  diameter: 50,
  quality: 'draft',
  seamPattern: 'none',
  markings: [],
  ...extra,
});

describe('custom bands and markings', () => {
  let session: StudioSession;
  let page: Page;
  let markings: Locator;
  let bands: Locator;

  const titles = (list: Locator) => list.locator('li strong').allInnerTexts();
  const subtitles = (list: Locator) => list.locator('li small').allInnerTexts();
  const selectedTitle = (list: Locator) => list.locator('li.is-selected strong').innerText();
  const markingList = () => markings.locator('.marking-list');
  const editor = () => markings.locator('.marking-editor');
  const addText = () => markings.getByRole('button', { name: 'Add text' });
  const addLogo = () => markings.getByRole('button', { name: 'Add logo' });

  async function chooseLogo(name: string) {
    await editor().locator('.logo-upload input[type=file]').setInputFiles(fixture(name));
  }

  beforeAll(async () => {
    await mkdir(shotFolder, { recursive: true });
    session = await openStudio({ folder: process.env.STUDIO_DIST, viewport: { width: 1180, height: 760 } });
    page = session.page;
    await recordBuilds(page);
    await page.waitForSelector('.app-shell');
    await seedProjects(page, [
      { name: 'Plain', parameters: ball() },
      { name: 'Tennis', parameters: ball({ template: 'tennis', seamPattern: 'tennis' }) },
      { name: 'Basketball', parameters: ball({ template: 'basketball', seamPattern: 'basketball' }) },
      { name: 'Football', parameters: ball({ template: 'football', seamPattern: 'football' }) },
      { name: 'Custom', parameters: ball({ seamPattern: 'custom', customBands: [] }) },
    ]);
    markings = page.locator('.marking-controls');
    bands = page.locator('.custom-band-controls');
  });
  afterAll(async () => session?.close());

  it('adds markings up to eight on a plain ball, then deleting the selected one selects the first', async () => {
    await openProject(page, 'Plain');
    expect(await markings.locator('.marking-empty').innerText()).toBe('Add text or a logo, then choose its band and exact position.');
    await addText().click();
    expect(await titles(markingList())).toEqual(['BRIVEL']);
    expect(await subtitles(markingList())).toEqual(['62% around ball']);
    expect(await rowLabels(editor())).toEqual([
      'Longitude',
      'Latitude',
      'Rotation',
      'Frame size',
      'Frame height',
      'Text size',
      'Engraving depth',
    ]);
    expect(await slider(editor(), 'Longitude').inputValue()).toBe('62');
    expect(await slider(editor(), 'Latitude').inputValue()).toBe('20');
    expect(await editor().locator('.mini-label').allInnerTexts()).toEqual(['Type', 'Font', 'Operation']);
    // Every option row is a group named by its label, so its "Raised" is told apart from others.
    const operation = editor().getByRole('group', { name: 'Operation', exact: true });
    expect(await operation.getByRole('button').allInnerTexts()).toEqual(['Raised', 'Inset']);

    for (let count = 2; count <= 8; count += 1) {
      await (count % 2 ? addText() : addLogo()).click();
      expect(await selectedTitle(markingList())).toBe(count % 2 ? 'BRIVEL' : `Logo ${count}`);
    }
    expect(await markingList().locator(':scope > li').count()).toBe(8);
    // The selected row is told to assistive technology too, and only that one.
    const current = markingList().locator('.marking-select[aria-current="true"]');
    expect(await current.locator('strong').allInnerTexts()).toEqual(['Logo 8']);
    expect(await addText().isDisabled()).toBe(true);
    expect(await addLogo().isDisabled()).toBe(true);
    // The add button that was pressed is disabled now; the focus went on to the new row.
    const focusedText = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent);
    expect(await focusedText()).toBe('Logo 862% around ball');

    await markings.getByRole('button', { name: 'Delete marking 8', exact: true }).click();
    expect(await markingList().locator(':scope > li').count()).toBe(7);
    expect(await focusedText()).toBe('Delete marking 7');
    expect(await addText().isDisabled()).toBe(false);
    expect(await markingList().locator(':scope > li').first().getAttribute('class')).toBe('is-selected');
    // Deleting another marking keeps the selection.
    await markingList().locator('.marking-select').nth(3).click();
    await markings.getByRole('button', { name: 'Delete marking 2', exact: true }).click();
    expect(await selectedTitle(markingList())).toBe('Logo 3');
    expect(session.errors).toEqual([]);
  });

  it('adds custom bands up to eight with their subtitles, and offers them to a band marking', async () => {
    await openProject(page, 'Custom');
    const list = bands.locator('.custom-band-list');
    expect(await bands.locator('.marking-empty').innerText()).toBe('Add a band, then set its direction and curvature.');
    await markings.getByRole('button', { name: 'Add text' }).click();
    expect(await subtitles(markingList())).toEqual(['Add a band · 50%']);

    const add = bands.getByRole('button', { name: 'Add band' });
    for (let count = 1; count <= 8; count += 1) {
      await add.click();
      expect(await selectedTitle(list)).toBe(`Band ${count}`);
      if (count === 4) {
        const picker = markings.locator('.marking-band-picker .segmented-control');
        expect(await picker.locator('button').allInnerTexts()).toEqual(['Band 1', 'Band 2', 'Band 3', 'Band 4']);
        expect(await picker.evaluate((element) => getComputedStyle(element).gridTemplateColumns.split(' ').length)).toBe(4);
      }
    }
    expect(await add.isDisabled()).toBe(true);
    const shown = await subtitles(list);
    expect(shown[0]).toBe('50% curve · 0° rotation');
    expect(shown[4]).toBe('50% curve · -180° rotation');
    expect(await titles(list)).toEqual(['Band 1', 'Band 2', 'Band 3', 'Band 4', 'Band 5', 'Band 6', 'Band 7', 'Band 8']);
    expect(await subtitles(markingList())).toEqual(['Band 1 · 50%']);

    // The fifth band's sliders, then its curvature to zero.
    await list.locator('.custom-band-select').nth(4).click();
    const bandEditor = bands.locator('.custom-band-editor');
    expect(await slider(bandEditor, 'Rotation').inputValue()).toBe('-180');
    expect(await slider(bandEditor, 'Tilt').inputValue()).toBe('0');
    expect(await slider(bandEditor, 'Curve angle').inputValue()).toBe('45');
    await slider(bandEditor, 'Band curvature').fill('0');
    expect((await subtitles(list))[4]).toBe('Straight · -180° rotation');
    expect(await rangeRow(bandEditor, 'Band curvature').locator('small').innerText()).toBe('straight band');

    await bands.getByRole('button', { name: 'Delete custom band 5', exact: true }).click();
    expect(await selectedTitle(list)).toBe('Band 1');
    expect(await list.locator(':scope > li').count()).toBe(7);
    expect(await add.isDisabled()).toBe(false);
    expect(session.errors).toEqual([]);
  });

  it('switches a front band marking to the surface frame at 62 % and 20°, and back without a change', async () => {
    await openProject(page, 'Tennis');
    await addText().click();
    expect(await subtitles(markingList())).toEqual(['1 · 50%']);
    expect(await rowLabels(editor())).toEqual(['Position on band', 'Text size', 'Engraving depth']);
    expect(await markings.locator('.marking-band-picker').count()).toBe(0);
    await segmentedAfter(editor(), 'Placement').getByRole('button', { name: 'Surface frame' }).click();
    expect(await slider(editor(), 'Longitude').inputValue()).toBe('62');
    expect(await slider(editor(), 'Latitude').inputValue()).toBe('20');
    expect(await subtitles(markingList())).toEqual(['Surface · 62%']);
    await segmentedAfter(editor(), 'Placement').getByRole('button', { name: 'On band' }).click();
    expect(await slider(editor(), 'Position on band').inputValue()).toBe('62');
    expect(await subtitles(markingList())).toEqual(['1 · 62%']);
  });

  it.each([
    ['Basketball', ['Horizontal', 'Vertical', 'Curved'], 'Vertical · 50%'],
    ['Football', ['1', '2', '3', '4', '5', '6'], '2 · 50%'],
  ])('offers the bands of %s in three columns', async (name, labels, subtitle) => {
    await openProject(page, name);
    await addLogo().click();
    const picker = markings.locator('.marking-band-picker .segmented-control');
    expect(await picker.locator('button').allInnerTexts()).toEqual(labels);
    expect(await picker.evaluate((element) => getComputedStyle(element).gridTemplateColumns.split(' ').length)).toBe(3);
    await picker.getByRole('button', { name: labels[1], exact: true }).click();
    expect(await subtitles(markingList())).toEqual([subtitle]);
  });

  it('prepares logo files, refuses the ones it cannot read, and keeps the file input reachable', async () => {
    await openProject(page, 'Plain');
    await addLogo().click();
    const upload = editor().locator('.logo-upload');
    expect(await upload.locator('strong').innerText()).toBe('Choose logo file');

    await chooseLogo('filled-star.svg');
    // Announced politely; a refusal at once.
    expect((await expectNotice(page, 'Prepared “filled-star.svg” as printable geometry.')).role).toBe('status');
    expect(await titles(markingList())).toEqual(['filled-star.svg']);
    expect(await upload.locator('strong').innerText()).toBe('filled-star.svg');

    await chooseLogo('stroke-only.svg');
    expect((await expectNotice(page, 'This SVG has no filled paths. Convert strokes to outlines and try again.')).role).toBe('alert');
    expect(await titles(markingList())).toEqual(['filled-star.svg']);

    await chooseLogo('ring.png');
    await expectNotice(page, 'Prepared “ring.png” as printable geometry.');
    expect(await titles(markingList())).toEqual(['ring.png']);

    // Read as an SVG by its name, whatever it holds.
    await chooseLogo('ring-png-named.svg');
    await expectNotice(page, 'This SVG file has an XML error and cannot be read.');
    expect(await titles(markingList())).toEqual(['ring.png']);

    const built = await waitForBuildOf(page, "(p) => p.markings?.[0]?.logoName === 'ring.png'");
    expect(built.ok).toBe(true);
    expect(built.parameters.markings![0]!.logoMask).toMatch(/^([01]{64}\/){63}[01]{64}$/);
    expect(built.parameters.markings![0]!.vectorData).toBe('');

    // Cleared after every choice, so that the same file can be chosen again; focusable by keyboard.
    const input = upload.locator('input[type=file]');
    expect(await input.inputValue()).toBe('');
    const reachable = await input.evaluate((element: HTMLInputElement) => {
      element.focus();
      return { focused: document.activeElement === element, tabIndex: element.tabIndex, hidden: element.hidden };
    });
    expect(reachable).toEqual({ focused: true, tabIndex: 0, hidden: false });
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    expect(await input.evaluate((element) => element === document.activeElement)).toBe(true);
    expect(session.errors).toEqual([]);
  });

  it('names a marking whose characters the font lacks in the result’s warnings, the boxes built', async () => {
    await openProject(page, 'Plain');
    await addText().click();
    await editor().locator('.text-marking-field input').fill('⚽😀');
    const built = await waitForBuildOf(page, "(p) => p.markings?.[0]?.text === '⚽😀' && p.markings[0].vectorData !== ''");
    expect(built.ok).toBe(true);
    // The font's box for each, laid out by the page from the real font.
    expect((JSON.parse(String(built.parameters.markings![0]!.vectorData)) as { groups: number[][] }).groups).toHaveLength(2);
    expect(built.markingTriangles).toBeGreaterThan(0);
    const sentence = 'Marking "⚽😀" has characters the font lacks (⚽, 😀); each is printed as a box.';
    expect(built.warnings!.filter((warning) => warning.startsWith('Marking'))).toEqual([sentence]);
    // The metrics panel says so, once, and the sentence goes when the text is mended.
    const warned = page.locator('.metrics-panel .build-warnings[aria-live="polite"] li');
    await expect.poll(() => warned.allInnerTexts()).toContain(sentence);
    expect((await warned.allInnerTexts()).filter((text) => text === sentence)).toHaveLength(1);
    await page.locator('.metrics-panel').screenshot({ path: resolve(shotFolder, 'metrics-warning.png') });
    await editor().locator('.text-marking-field input').fill('GOAL');
    await waitForBuildOf(page, "(p) => p.markings?.[0]?.text === 'GOAL' && p.markings[0].vectorData !== ''");
    await expect.poll(() => warned.allInnerTexts()).not.toContain(sentence);
    expect(await warned.count()).toBe(0);
    await leaveEditor(page);
    expect(session.errors).toEqual([]);
  });

  it('builds outlines for typed text and shows both markings on the ball', async () => {
    await openProject(page, 'Plain');
    await addText().click();
    const field = editor().locator('.text-marking-field input');
    await field.fill('');
    await field.pressSequentially('Ace of spades');
    // Twelve characters typed at most, shown as typed.
    expect(await field.inputValue()).toBe('Ace of spade');
    expect(await field.evaluate((element) => getComputedStyle(element).textTransform)).toBe('none');
    expect(await titles(markingList())).toEqual(['Ace of spade']);

    const text = await waitForBuildOf(page, "(p) => p.markings?.[0]?.text === 'Ace of spade' && p.markings[0].vectorData !== ''");
    const outlines = JSON.parse(String(text.parameters.markings![0]!.vectorData)) as { version: number; groups: number[][] };
    expect(outlines.version).toBe(2);
    expect(outlines.groups).toHaveLength(10);
    expect(text.ok).toBe(true);
    expect(text.markingTriangles).toBeGreaterThan(0);

    await addLogo().click();
    await slider(editor(), 'Latitude').fill('-32');
    await slider(editor(), 'Logo size').fill('16');
    await chooseLogo('filled-star.svg');
    await expectNotice(page, 'Prepared “filled-star.svg” as printable geometry.');
    const both = await waitForBuildOf(
      page,
      "(p) => p.markings?.length === 2 && p.markings[1].logoName === 'filled-star.svg' && p.markings[1].latitude === -32 && p.markings[1].size === 16",
    );
    expect(both.ok).toBe(true);
    expect(both.markingTriangles).toBeGreaterThan(text.markingTriangles!);
    await page.locator('.export-actions .primary-action:not([disabled])').waitFor();
    await page.screenshot({ path: resolve(shotFolder, 'ball-two-markings.png') });
    await leaveEditor(page);
    expect(session.errors).toEqual([]);
  });
});
