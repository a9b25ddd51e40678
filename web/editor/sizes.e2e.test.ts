import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { openStudio, type StudioSession } from '../testing/browser';
import { markingDefaults } from '../model/markings';
import { numberBox, openProject, recordBuilds, seedProjects } from './panel-browser';

// Sizes typed into the number boxes far past what the build makes, on the built page with the real
// generation worker: each is refused on the stage's error card with a sentence that names the
// control as the panel labels it, and the design builds again once the value is taken back. (The
// length ratio has no number box: its slider keeps it within its range.)

const marking = { ...markingDefaults, id: 'ace', type: 'text', operation: 'engraved', text: 'ACE', size: 20 };

/** Small draft designs that show every size control at once (no two with the same label). */
const projects = [
  {
    name: 'Sized ball',
    parameters: {
      template: 'creative',
      mode: 'solid',
      pattern: 'dots',
      effect: 'raised',
      diameter: 40,
      density: 1,
      quality: 'draft',
      seamPattern: 'baseball',
      seamOperation: 'grooved',
      keychainEnabled: true,
      markings: [marking],
    },
  },
  {
    name: 'Sized rugby',
    parameters: { template: 'rugby', shape: 'rugby', mode: 'shell', pattern: 'none', diameter: 60, quality: 'draft', seamPattern: 'none', markings: [] },
  },
  { name: 'Sized stand', parameters: { template: 'stand', designKind: 'stand', quality: 'draft', standText: 'ACE' } },
];

/** Project, the control's scope ('markings' for the selected marking's rows), label, typed value, sentence. */
const rows: [project: string, scope: 'panel' | 'markings', label: string, typed: string, sentence: string][] = [
  ['Sized ball', 'panel', 'Diameter', '1000000', 'Diameter must be at most 300 mm.'],
  ['Sized ball', 'panel', 'Feature width', '500', 'Feature width must be at most 100 mm.'],
  ['Sized ball', 'panel', 'Relief height', '101', 'Relief height must be at most 100 mm.'],
  ['Sized ball', 'panel', 'Loop diameter', '1000', 'Loop diameter must be at most 100 mm.'],
  ['Sized ball', 'panel', 'Hole diameter', '0', 'Hole diameter must be greater than 0 mm.'],
  ['Sized ball', 'panel', 'Surface offset', '11', 'Surface offset must be at most 10 mm.'],
  ['Sized ball', 'panel', 'Band thickness', '17', 'Band thickness must be at most 16 mm.'],
  ['Sized ball', 'panel', 'Stitch thickness', '-5', 'Stitch thickness must be greater than 0 mm.'],
  ['Sized ball', 'panel', 'Stitch thickness', '11', 'Stitch thickness must be at most 10 mm.'],
  ['Sized ball', 'panel', 'Band depth', '1000000', 'Band depth must be at most 100 mm.'],
  ['Sized ball', 'markings', 'Frame size', '51', 'Frame size of marking "ACE" must be at most 50 mm.'],
  ['Sized ball', 'markings', 'Frame height', '5', 'Frame height of marking "ACE" must be at most 4 mm.'],
  ['Sized ball', 'markings', 'Text size', '0', 'Text size of marking "ACE" must be greater than 0 mm.'],
  ['Sized ball', 'markings', 'Text size', '-5', 'Text size of marking "ACE" must be greater than 0 mm.'],
  ['Sized ball', 'markings', 'Text size', '1000', 'Text size of marking "ACE" must be at most 200 mm.'],
  ['Sized ball', 'markings', 'Engraving depth', '0', 'Engraving depth of marking "ACE" must be greater than 0 mm.'],
  ['Sized ball', 'markings', 'Engraving depth', '1000000', 'Engraving depth of marking "ACE" must be at most 20 mm.'],
  ['Sized rugby', 'panel', 'Length', '301', 'Length must be at most 300 mm.'],
  ['Sized rugby', 'panel', 'Wall thickness', '1000', 'Wall thickness must be at most 100 mm.'],
  ['Sized stand', 'panel', 'Ball diameter', '1000000', 'Ball diameter must be at most 1000 mm.'],
  ['Sized stand', 'panel', 'Socket depth', '501', 'Socket depth must be at most 500 mm.'],
  ['Sized stand', 'panel', 'Fit clearance', '-5', 'Fit clearance must be at least 0 mm.'],
  ['Sized stand', 'panel', 'Fit clearance', '51', 'Fit clearance must be at most 50 mm.'],
  ['Sized stand', 'panel', 'Base diameter', '1001', 'Base diameter must be at most 1000 mm.'],
  ['Sized stand', 'panel', 'Base height', '501', 'Base height must be at most 500 mm.'],
  ['Sized stand', 'panel', 'Text size', '1000000', 'Text size must be at most 1000 mm.'],
  ['Sized stand', 'panel', 'Engraving depth', '0', 'Engraving depth must be greater than 0 mm.'],
  ['Sized stand', 'panel', 'Engraving depth', '1000000', 'Engraving depth must be at most 5 mm.'],
];

describe('sizes typed past what the build makes', () => {
  let session: StudioSession;
  let page: Page;
  let open = '';

  const card = () => page.locator('.stage .error-card[role="alert"]');
  const scopeOf = (scope: 'panel' | 'markings'): Locator =>
    page.locator(scope === 'markings' ? '.control-panel .marking-editor' : '.control-panel');

  beforeAll(async () => {
    session = await openStudio({ folder: process.env.STUDIO_DIST, viewport: { width: 1180, height: 760 } });
    page = session.page;
    await recordBuilds(page);
    await page.reload();
    await page.waitForSelector('.app-shell');
    await seedProjects(page, projects);
  });
  afterAll(async () => session?.close());

  it.each(rows)('%s: %s "%s" typed as %s', async (project, scope, label, typed, sentence) => {
    if (open !== project) {
      await openProject(page, project);
      open = project;
      await page.locator('.export-actions .primary-action:not([disabled])').waitFor();
    }
    const box = numberBox(scopeOf(scope), label);
    expect(await box.count()).toBe(1);
    const before = await box.inputValue();
    await box.fill(typed);
    await card().waitFor();
    expect(await card().locator('strong').innerText()).toBe('Couldn’t build this combination');
    expect(await card().locator('div > span').innerText()).toBe(sentence);
    // Taken back, the design builds again and the card goes.
    await box.fill(before);
    await expect.poll(() => card().count()).toBe(0);
    await page.locator('.export-actions .primary-action:not([disabled])').waitFor();
    expect(await card().count()).toBe(0);
    expect(session.errors).toEqual([]);
  });
});
