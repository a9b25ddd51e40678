import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { defaultTheme } from '../projects/storage';
import { openStudio, type StudioSession } from '../testing/browser';
import { contrastRatio } from './theme';

// The appearance settings on the built page: presets, colour inputs, storage and the modal dialog.

const storageKey = 'brivel.appearance.v1';

async function shellProperties(page: Page) {
  return page.locator('.app-shell').evaluate((shell) => {
    const style = getComputedStyle(shell);
    const read = (name: string) => style.getPropertyValue(name).trim();
    return {
      interface: read('--interface'),
      text: read('--text'),
      muted: read('--muted'),
      accent: read('--accent'),
      accentText: read('--accent-text'),
      background: style.backgroundColor,
      color: style.color,
    };
  });
}

/** The colour an element painted with `var(--panel)` gets, to see derived properties follow the theme. */
async function derivedPanelColor(page: Page) {
  return page.locator('.app-shell').evaluate((shell) => {
    const probe = document.createElement('div');
    probe.style.background = 'var(--panel)';
    shell.append(probe);
    const color = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return color;
  });
}

async function openSettings(page: Page) {
  await page.getByRole('button', { name: 'Open settings' }).first().click();
  await page.getByRole('dialog', { name: 'Settings' }).waitFor();
}

async function closeSettings(page: Page) {
  await page.getByRole('button', { name: 'Close settings' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

describe('appearance settings', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    session = await openStudio();
    page = session.page;
    await page.waitForSelector('.app-shell');
  });
  afterAll(async () => session?.close());
  afterEach(async () => {
    if ((await page.getByRole('dialog').count()) > 0) await closeSettings(page);
  });

  it('starts with the default colours and writes them to storage', async () => {
    expect(await shellProperties(page)).toMatchObject({
      interface: '#f4f5f2',
      text: '#1c211b',
      muted: '#72786f',
      accent: '#789a4a',
      accentText: '#ffffff',
      background: 'rgb(244, 245, 242)',
    });
    const stored = await page.evaluate((key) => localStorage.getItem(key), storageKey);
    expect(JSON.parse(stored!)).toMatchObject({ interfaceColor: '#f4f5f2', accentColor: '#789a4a' });
  });

  it('opens on Appearance with Light selected', async () => {
    await openSettings(page);
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    expect(await dialog.getAttribute('aria-modal')).toBe('true');
    expect(await dialog.locator('nav[aria-label="Settings sections"] .is-active').innerText()).toBe('Appearance');
    expect(await dialog.locator('.theme-presets .is-selected').innerText()).toContain('Light');
    expect(await dialog.locator('.drawer-heading > span').isVisible()).toBe(false);
    expect(await dialog.getByRole('heading', { name: 'Customize Brivel' }).isVisible()).toBe(true);
  });

  it.each([
    ['Dark', { interface: '#20221f', text: '#f1f2ed', muted: '#a4aaa0' }, 'rgb(32, 34, 31)'],
    ['Warm gray', { interface: '#e9e7e1', text: '#262520', muted: '#77736b' }, 'rgb(233, 231, 225)'],
  ])('applies the %s preset to the shell and keeps it across a reload', async (name, colors, background) => {
    const before = await derivedPanelColor(page);
    await openSettings(page);
    await page.locator('.theme-presets button', { hasText: name }).click();
    expect(await shellProperties(page)).toMatchObject({ ...colors, accent: '#789a4a', background });
    expect(await derivedPanelColor(page)).not.toBe(before);
    expect(await page.locator('.theme-presets .is-selected').innerText()).toContain(name);
    await closeSettings(page);

    await page.reload();
    await page.waitForSelector('.app-shell');
    expect(await shellProperties(page)).toMatchObject({ ...colors, background });
    await openSettings(page);
    expect(await page.locator('.theme-presets .is-selected').innerText()).toContain(name);
  });

  it('recolours from the colour inputs at every report, with the code and the accent text following', async () => {
    await openSettings(page);
    const accent = page.getByLabel('Interface accent', { exact: true });
    await accent.fill('#ffffff');
    expect(await shellProperties(page)).toMatchObject({ accent: '#ffffff', accentText: '#171a15' });
    expect(await page.locator('.color-field', { hasText: 'Interface accent' }).locator('code').innerText()).toBe('#FFFFFF');
    await accent.fill('#204080');
    expect(await shellProperties(page)).toMatchObject({ accent: '#204080', accentText: '#ffffff' });

    await page.getByLabel('Muted text', { exact: true }).fill('#102030');
    expect((await shellProperties(page)).muted).toBe('#102030');
    expect(await page.locator('.theme-presets .is-selected').count()).toBe(0);
    const stored = JSON.parse((await page.evaluate((key) => localStorage.getItem(key), storageKey))!);
    expect(stored).toMatchObject({ accentColor: '#204080', mutedTextColor: '#102030' });
  });

  it('restores all five defaults', async () => {
    await openSettings(page);
    await page.getByLabel('Default ball', { exact: true }).fill('#000000');
    await page.getByRole('button', { name: 'Restore default' }).click();
    expect(await shellProperties(page)).toMatchObject({ interface: '#f4f5f2', accent: '#789a4a', accentText: '#ffffff' });
    expect(await page.locator('.color-field code').allInnerTexts()).toEqual(['#F4F5F2', '#1C211B', '#72786F', '#789A4A', '#7FA84F']);
  });

  it('is modal: focus moves in, Tab stays inside, only the close button closes it, focus returns', async () => {
    const opener = page.getByRole('button', { name: 'Open settings' }).first();
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await dialog.waitFor();
    const inside = () => dialog.evaluate((d) => d.contains(document.activeElement));
    expect(await inside()).toBe(true);

    const focusables = await dialog.locator('button, input').count();
    for (let i = 0; i < focusables + 3; i += 1) {
      await page.keyboard.press('Tab');
      expect(await inside()).toBe(true);
    }
    for (let i = 0; i < focusables + 3; i += 1) {
      await page.keyboard.press('Shift+Tab');
      expect(await inside()).toBe(true);
    }

    await page.keyboard.press('Escape');
    await page.mouse.click(8, 8); // the backdrop
    expect(await dialog.isVisible()).toBe(true);
    expect(await inside()).toBe(true);

    await page.getByRole('button', { name: 'Close settings' }).focus();
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await opener.evaluate((button) => button === document.activeElement)).toBe(true);
  });

  it('keeps text on a stored short white accent readable', async () => {
    await page.evaluate(
      ([key, text]) => localStorage.setItem(key, text),
      [storageKey, JSON.stringify({ ...defaultTheme, accentColor: '#fff' })] as const,
    );
    await page.reload();
    await page.waitForSelector('.app-shell');
    const hex = (rgb: string) => `#${rgb.match(/\d+/g)!.slice(0, 3).map((n) => Number(n).toString(16).padStart(2, '0')).join('')}`;
    const paint = await page.locator('.design-new-button').evaluate((button) => {
      const style = getComputedStyle(button);
      return { color: style.color, background: style.backgroundColor };
    });
    expect(hex(paint.background)).toBe('#ffffff');
    expect(contrastRatio(hex(paint.background), hex(paint.color))).toBeGreaterThanOrEqual(4.5);
    expect(hex(paint.color)).toBe('#171a15');
  });
});

describe('appearance when storage refuses writes', () => {
  let session: StudioSession;
  beforeAll(async () => {
    session = await openStudio();
  });
  afterAll(async () => session?.close());

  it('keeps the interface and the chosen colours', async () => {
    const { page } = session;
    await page.addInitScript(() => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === 'brivel.appearance.v1') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    });
    await page.reload();
    await page.waitForSelector('.app-shell');
    await openSettings(page);
    await page.locator('.theme-presets button', { hasText: 'Dark' }).click();
    await page.getByLabel('Interface accent', { exact: true }).fill('#ffcc00');
    expect(await shellProperties(page)).toMatchObject({ interface: '#20221f', accent: '#ffcc00', accentText: '#171a15' });
    await closeSettings(page);
    expect(await page.locator('.app-shell').count()).toBe(1);
    expect(session.errors).toEqual([]);
  });
});

describe('colours by keyboard', () => {
  // Each case in a page of its own: headless Chromium's invisible picker keeps the page's keys once
  // it has been opened, so only one can be opened in a page.
  let session: StudioSession;
  let page: Page;
  beforeEach(async () => {
    session = await openStudio();
    page = session.page;
    await page.waitForSelector('.app-shell');
  });
  afterEach(async () => session?.close());

  const focusedName = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent);
  /** Counts the activations (the click that opens the platform's picker) of the colour input named `name`. */
  const countActivations = (name: string) =>
    page.getByLabel(name, { exact: true }).evaluate((input) => {
      const counted = input as HTMLInputElement & { activations?: number };
      counted.activations = 0;
      input.addEventListener('click', () => (counted.activations = (counted.activations ?? 0) + 1));
    });
  const activations = (name: string) =>
    page.getByLabel(name, { exact: true }).evaluate((input) => (input as HTMLInputElement & { activations?: number }).activations);

  /**
   * From the control before them, Tab reaches each colour input in order and the control after them,
   * Shift+Tab comes back, and Space on the first one opens its picker, the focus staying on it and
   * any dialog around it open. Headless Chromium shows no picker to choose in; its reports are what
   * the fill in the other tests gives, and the desktop window's test picks by keyboard.
   */
  async function walkColours(before: string, names: readonly string[], after: string) {
    const dialogs = await page.getByRole('dialog').count();
    await page.getByRole('button', { name: before, exact: true }).focus();
    for (const name of names) {
      await page.keyboard.press('Tab');
      expect(await focusedName()).toBe(name);
      expect(await page.getByLabel(name, { exact: true }).evaluate((input) => input.matches(':focus-visible'))).toBe(true);
    }
    await page.keyboard.press('Tab');
    expect((await focusedName())?.trim()).toBe(after);
    for (const name of [...names].reverse()) {
      await page.keyboard.press('Shift+Tab');
      expect(await focusedName()).toBe(name);
    }
    const [first] = names;
    await countActivations(first);
    await page.keyboard.press('Space');
    expect(await activations(first)).toBe(1);
    expect(await focusedName()).toBe(first);
    expect(await page.getByRole('dialog').count()).toBe(dialogs);
  }

  it('reaches the five appearance colours by Tab inside the settings dialog and opens one by Space', async () => {
    await page.getByRole('button', { name: 'Open settings' }).first().click();
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    await walkColours('Dark', ['Interface', 'Primary text', 'Muted text', 'Interface accent', 'Default ball'], 'Restore default');
  });

  it('reaches the three model colours of a multicolour design by Tab and opens one by Space', async () => {
    await page.getByRole('button', { name: 'Design new' }).first().click();
    await page.locator('.template-grid > button').first().click();
    await page.locator('.model-color-section').waitFor();
    const section = page.locator('.model-color-section');
    await section.getByRole('button', { name: 'Multicolor', exact: true }).click();
    await expect.poll(() => section.locator('input[type="color"]').count()).toBe(3);
    await walkColours('Multicolor', ['Ball color', 'Bands and frame color', 'Text and logo color'], 'Help: Structure');
  });
});
