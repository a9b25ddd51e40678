import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openStudio, type StudioSession } from '../testing/browser';

// Keyboard use of the shared controls on the built page, in headless Chromium.

/** Shows a view that holds the shared controls: the page itself, or else the editor of a new design. */
async function showControls(page: Page) {
  if ((await page.locator('.range-field').count()) > 0) return;
  await page.getByRole('button', { name: 'Design new' }).first().click();
  await page.locator('.template-grid > button').first().click();
  await page.locator('.range-field').first().waitFor();
}

describe('shared controls by keyboard', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio();
    page = session.page;
    await page.waitForSelector('.app-shell');
    await showControls(page);
  });
  afterAll(async () => session?.close());

  it('reaches segmented options with Tab and picks them with Space and Enter, skipping disabled ones', async () => {
    const control = page.locator('.segmented-control').first();
    const options = control.locator('button');
    const count = await options.count();
    const enabled: number[] = [];
    for (let i = 0; i < count; i += 1) if (await options.nth(i).isEnabled()) enabled.push(i);
    expect(enabled.length).toBeGreaterThan(1);
    const inactive: number[] = [];
    for (const i of enabled) if (!(await options.nth(i).evaluate((b) => b.classList.contains('is-active')))) inactive.push(i);

    await options.nth(enabled[0]).focus();
    // Tab walks the enabled options in order.
    for (const i of enabled.slice(1)) {
      await page.keyboard.press('Tab');
      expect(await options.nth(i).evaluate((b) => b === document.activeElement)).toBe(true);
    }
    await options.nth(inactive[0]).focus();
    await page.keyboard.press('Space');
    await expect.poll(() => options.nth(inactive[0]).getAttribute('class')).toBe('is-active');
    const other = enabled.find((i) => i !== inactive[0])!;
    await options.nth(other).focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => options.nth(other).getAttribute('class')).toBe('is-active');
    expect(await control.locator('.is-active').count()).toBe(1);
  });

  it('names every slider after its field', async () => {
    const fields = page.locator('.range-field');
    const label = await fields.first().locator('.field-heading > span').first().evaluate((e) => e.firstChild?.textContent ?? '');
    const slider = page.getByRole('slider', { name: label, exact: true });
    expect(await slider.count()).toBeGreaterThan(0);
  });

  it('names option groups by their section, number boxes by their label and read-only sliders by the value shown', async () => {
    // The blank canvas: an airless lattice of hexagons.
    const structure = page.getByRole('group', { name: 'Structure', exact: true });
    expect(await structure.getByRole('button', { name: 'Airless lattice' }).count()).toBe(1);
    expect(await page.getByRole('spinbutton', { name: 'Diameter', exact: true }).count()).toBe(1);
    const cells = page.getByRole('slider', { name: 'Cell count', exact: true });
    const shown = await page.locator('.range-field:has([aria-label="Cell count"]) .number-entry strong').innerText();
    expect(shown).toBe('92');
    expect(await cells.getAttribute('aria-valuetext')).toBe(shown);
    expect(await cells.inputValue()).toBe('3');
  });

  it('moves the slider with the arrow keys and keeps the number box in step', async () => {
    const field = page.locator('.range-field:has(input[type="number"])').first();
    const slider = field.locator('input[type="range"]');
    const box = field.locator('input[type="number"]');
    const step = Number(await slider.getAttribute('step'));
    await slider.fill(await slider.getAttribute('min').then((m) => String(Number(m) + 10 * step)));
    const start = Number(await box.inputValue());
    await slider.focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    await expect.poll(async () => Number(await box.inputValue())).toBeCloseTo(start + step, 6);
    expect(Number(await slider.inputValue())).toBeCloseTo(start + step, 6);
  });

  it.each([
    ['-5', '-5'],
    ['2.5', '2.5'],
    ['-0.75', '-0.75'],
    ['100000', '100000'],
  ])('types %s into a number box and keeps it', async (typed, shown) => {
    const box = page.locator('.range-field input[type="number"]').first();
    await box.click();
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type(typed, { delay: 20 });
    expect(await box.inputValue()).toBe(typed);
    await page.keyboard.press('Tab');
    expect(await box.inputValue()).toBe(shown);
  });

  it('gives 0 for an emptied box and shows it once the box loses focus', async () => {
    const field = page.locator('.range-field:has(input[type="number"])').first();
    const box = field.locator('input[type="number"]');
    await box.click();
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.press('Backspace');
    expect(await box.inputValue()).toBe('');
    await page.keyboard.press('Tab');
    expect(await box.inputValue()).toBe('0');
  });

  it('steps the number box with the arrow keys', async () => {
    const field = page.locator('.range-field:has(input[type="number"])').first();
    const box = field.locator('input[type="number"]');
    const slider = field.locator('input[type="range"]');
    const step = Number(await box.getAttribute('step'));
    await slider.fill(await slider.getAttribute('min').then((m) => String(Number(m) + 4 * step)));
    const start = Number(await box.inputValue());
    await box.focus();
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Tab');
    expect(Number(await box.inputValue())).toBeCloseTo(start + step, 6);
  });

  it('shows a help card while its button holds focus, inside the window', async () => {
    const tooltip = page.locator('.help-tooltip').first();
    const card = tooltip.locator('.tooltip-card');
    await page.mouse.move(0, 0);
    expect(await card.isVisible()).toBe(false);
    await tooltip.locator('button').focus();
    await expect.poll(() => card.isVisible()).toBe(true);
    const box = (await card.boundingBox())!;
    const size = page.viewportSize()!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(size.width);
    // Nothing covers or clips the card: its far corner is the card itself.
    const hit = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.closest('.tooltip-card') !== null,
      [box.x + box.width - 6, box.y + box.height - 6],
    );
    expect(hit).toBe(true);
    await page.keyboard.press('Enter');
    expect(await card.isVisible()).toBe(true);
    await tooltip.locator('button').blur();
    await expect.poll(() => card.isVisible()).toBe(false);
  });

  it('hides a help card on Escape without moving the focus, and shows it again when the focus or the pointer comes back', async () => {
    const tooltip = page.locator('.help-tooltip').first();
    const button = tooltip.locator('button');
    const card = tooltip.locator('.tooltip-card');
    const buttonFocused = () => button.evaluate((element) => element === document.activeElement);
    // An Escape that hides a card reaches nothing around the tooltip (a dialog, the page).
    await page.evaluate(() => {
      const counter = window as { escapesSeen?: number };
      counter.escapesSeen = 0;
      document.addEventListener('keydown', (event) => {
        if (event.key === 'Escape') counter.escapesSeen = (counter.escapesSeen ?? 0) + 1;
      });
    });
    const escapesSeen = () => page.evaluate(() => (window as { escapesSeen?: number }).escapesSeen);
    await page.mouse.move(0, 0);

    await button.focus();
    await expect.poll(() => card.isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => card.isVisible()).toBe(false);
    expect(await buttonFocused()).toBe(true);
    expect(await escapesSeen()).toBe(0);
    // A click toggles nothing: the card stays hidden while the focus stays.
    await page.keyboard.press('Enter');
    expect(await card.isVisible()).toBe(false);
    // A second Escape has no card to hide and goes on as any key does.
    await page.keyboard.press('Escape');
    expect(await escapesSeen()).toBe(1);

    await page.keyboard.press('Tab');
    expect(await buttonFocused()).toBe(false);
    await page.keyboard.press('Shift+Tab');
    expect(await buttonFocused()).toBe(true);
    await expect.poll(() => card.isVisible()).toBe(true);

    // Shown by the pointer alone: Escape hides it too, and the pointer coming back shows it.
    await button.blur();
    await button.hover();
    await expect.poll(() => card.isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await expect.poll(() => card.isVisible()).toBe(false);
    expect(await escapesSeen()).toBe(1);
    await page.mouse.move(0, 0);
    await button.hover();
    await expect.poll(() => card.isVisible()).toBe(true);
    await page.mouse.move(0, 0);
    await expect.poll(() => card.isVisible()).toBe(false);
  });

  it.each([
    ['at the left edge', 'left: 0; top: 120px'],
    ['at the right edge', 'right: 0; top: 120px'],
    ['at the bottom edge', 'left: 300px; bottom: 0'],
  ])('keeps a help card inside the window when its button sits %s', async (_, place) => {
    const tooltip = page.locator('.help-tooltip').first();
    await tooltip.evaluate((element, css) => {
      (element as HTMLElement).dataset.restore = element.getAttribute('style') ?? '';
      element.setAttribute('style', `position: fixed; z-index: 200; ${css}`);
      // In the editor the tooltip sits in the control panel's stacking context, under the metrics panel.
      const panel = element.closest<HTMLElement>('.control-panel');
      if (panel) {
        panel.dataset.restore = panel.getAttribute('style') ?? '';
        panel.style.zIndex = '200';
      }
    }, place);
    await tooltip.locator('button').hover();
    const card = tooltip.locator('.tooltip-card');
    await expect.poll(() => card.isVisible()).toBe(true);
    const box = (await card.boundingBox())!;
    const size = page.viewportSize()!;
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(size.width);
    expect(box.y + box.height).toBeLessThanOrEqual(size.height);
    await page.mouse.move(size.width / 2, 10);
    await tooltip.evaluate((element) => {
      element.setAttribute('style', (element as HTMLElement).dataset.restore ?? '');
      const panel = element.closest<HTMLElement>('.control-panel');
      if (panel) panel.setAttribute('style', panel.dataset.restore ?? '');
    });
  });
});
