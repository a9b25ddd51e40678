import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { openStudio, type StudioSession } from '../testing/browser';
import { numberBox, rowLabels, segmentedAfter, slider, waitForBuildOf, recordBuilds } from './panel-browser';

// The stand panel on the built page with the real generation worker: the label's outlines built as
// the template opens and after each edit, the label on the built stand, and the clamped sliders.

const shotFolder = resolve(process.cwd(), 'test-results');

describe('stand panel', () => {
  let session: StudioSession;
  let page: Page;
  let panel: Locator;

  const metric = (label: string) => page.locator(`.metrics-panel .metric-row:has(span:text-is("${label}")) strong`).innerText();

  beforeAll(async () => {
    await mkdir(shotFolder, { recursive: true });
    session = await openStudio({ folder: process.env.STUDIO_DIST, viewport: { width: 1180, height: 760 } });
    page = session.page;
    await recordBuilds(page);
    await page.reload();
    await page.waitForSelector('.app-shell');
    panel = page.locator('.control-panel');
  });
  afterAll(async () => session?.close());

  it('opens the stand template with its label outlines built at once', async () => {
    await page.locator('.home-topbar').getByRole('button', { name: 'Design new' }).click();
    await page.locator('.template-grid > button:has(strong:text-is("Ball stand"))').click();
    await panel.waitFor();
    expect(await panel.locator('.control-group-heading strong').allInnerTexts()).toEqual(['Ball fit', 'Stand', 'Front label']);
    expect(await rowLabels(panel)).toEqual([
      'Ball diameter',
      'Socket depth',
      'Fit clearance',
      'Base diameter',
      'Base height',
      'Text size',
      'Engraving depth',
    ]);
    const first = await waitForBuildOf(page, "(p) => p.designKind === 'stand' && p.standText === 'BRIVEL' && p.standTextVectorData !== ''");
    const outlines = JSON.parse(first.parameters.standTextVectorData!) as { version: number; groups: number[][] };
    expect(outlines).toMatchObject({ version: 2 });
    expect(outlines.groups).toHaveLength(6);
    expect(await page.locator('.project-title i').innerText()).toBe('Unsaved');
  });

  it('builds a typed label into the stand', async () => {
    await panel.getByRole('button', { name: 'Draft', exact: true }).click();
    const label = panel.locator('.stand-label-controls');
    await segmentedAfter(label, 'Operation').getByRole('button', { name: 'Raised' }).click();
    expect((await rowLabels(label)).at(-1)).toBe('Relief height');
    const field = label.locator('.stand-text-field input');
    expect(await field.getAttribute('maxlength')).toBe('24');
    await field.fill('Cup 2026');
    await segmentedAfter(label, 'Font').getByRole('button', { name: 'Rounded' }).click();
    const built = await waitForBuildOf(
      page,
      "(p) => p.standText === 'Cup 2026' && p.standTextFont === 'rounded' && p.standTextOperation === 'raised' && p.standTextVectorData !== '' && p.quality === 'draft'",
    );
    expect(built.ok).toBe(true);
    expect(JSON.parse(built.parameters.standTextVectorData!).groups).toHaveLength(7);
    expect(built.markingTriangles).toBeGreaterThan(0);
    await page.locator('.export-actions .primary-action:not([disabled])').waitFor();
    await page.screenshot({ path: resolve(shotFolder, 'stand-label.png') });
  });

  it('clamps the socket depth and text size sliders and the depth figure after lowering the base, while the record keeps its values', async () => {
    await numberBox(panel, 'Base height').fill('6');
    expect(await slider(panel, 'Socket depth').getAttribute('max')).toBe('4.8');
    expect(await slider(panel, 'Socket depth').inputValue()).toBe('4.5');
    // The box shows the built depth where the slider shows it, on the slider's step.
    expect(await numberBox(panel, 'Socket depth').inputValue()).toBe('4.5');
    // The figure is the depth the socket is cut to, not the deeper one the record keeps.
    expect(await metric('Socket depth')).toBe('4.8 mm');

    await numberBox(panel, 'Base diameter').fill('30');
    expect(await slider(panel, 'Text size').getAttribute('max')).toBe('24.6');
    expect(await numberBox(panel, 'Text size').inputValue()).toBe('24');
    const lowered = await waitForBuildOf(page, '(p) => p.standHeight === 6 && p.standBaseSize === 30');
    expect(lowered.parameters).toMatchObject({ standSocketDepth: 8, standTextSize: 30 });

    // Moving the slider stores what it shows.
    await slider(panel, 'Socket depth').focus();
    await page.keyboard.press('ArrowLeft');
    expect(await numberBox(panel, 'Socket depth').inputValue()).toBe('4');
    expect(await metric('Socket depth')).toBe('4 mm');

    await panel.getByRole('button', { name: 'Square', exact: true }).click();
    expect(await rowLabels(panel)).toContain('Base width');
    expect(session.errors).toEqual([]);
  });

  it('shows the label size an octagon holds on the slider’s whole millimetres', async () => {
    await numberBox(panel, 'Base width').fill('86');
    await numberBox(panel, 'Text size').fill('40');
    await panel.getByRole('button', { name: 'Octagon', exact: true }).click();
    // The front face holds a label of 29.21034 mm; the box shows it as the slider does.
    expect(await slider(panel, 'Text size').getAttribute('max')).toBe('29.21034');
    expect([await numberBox(panel, 'Text size').inputValue(), await slider(panel, 'Text size').inputValue()]).toEqual(['29', '29']);
    const built = await waitForBuildOf(page, "(p) => p.standBaseShape === 'octagon' && p.standBaseSize === 86 && p.standTextSize === 40");
    expect(built.ok).toBe(true);
    expect(session.errors).toEqual([]);
  });
});
