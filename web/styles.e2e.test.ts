import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { openStudio, type StudioSession } from './testing/browser';

// Layout and look of the stylesheet on the built page. Views that other modules render are laid out
// here from static markup with their class names, so the stylesheet is checked on its own.

const shotFolder = resolve(process.cwd(), 'test-results');

const icon = '<svg width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"><circle cx="12" cy="12" r="9"/></svg>';

const dashboardMarkup = `
<main class="dashboard">
  <section class="dashboard-heading">
    <div><span>Your workspace</span><h1>Projects</h1><p>Continue a saved design or start a new printable model.</p></div>
    <button type="button" class="design-new-button">${icon}Design new</button>
  </section>
  <section class="dashboard-projects" aria-label="Saved projects">
    <button type="button" class="new-design-card"><span>${icon}</span><strong>Design new</strong><span>Choose a ball template, blank canvas, or fitted stand</span></button>
    ${[
      ['#7fa84f', 'design-ball pattern-hexagons seam-tennis', 'Training ball with a rather long name that needs cutting', 'Tennis'],
      ['#d9653b', 'design-ball pattern-dots seam-basketball', 'Court ball', 'Basketball'],
      ['#f2f2ee', 'design-ball pattern-none seam-football', 'Match ball', 'Football'],
      ['#4f7fa8', 'design-stand pattern-triangles seam-none', 'Display stand', 'Ball stand'],
      ['#a84f8b', 'design-ball pattern-spikes seam-volleyball', 'Massage', 'Massage ball'],
    ]
      .map(
        ([color, classes, name, template]) => `
    <article class="dashboard-card">
      <button type="button" class="dashboard-preview" style="--ball-color: ${color}"><span class="project-orb ${classes}"><i></i></span></button>
      <div class="dashboard-card-body">
        <div><strong>${name}</strong> <span>${template}</span></div>
        <small>${icon}31 Jan 2026</small>
        <div class="dashboard-card-actions">
          <button type="button">Open design</button>
          <button type="button" title="Duplicate" aria-label="Duplicate ${name}">${icon}</button>
          <button type="button" title="Delete" aria-label="Delete ${name}">${icon}</button>
        </div>
      </div>
    </article>`,
      )
      .join('')}
  </section>
  <section class="dashboard-empty">${icon}Saved projects will appear here.</section>
</main>
<div class="toast">Saved “Training ball”.</div>`;

const rangeRow = (label: string, value: string, unit = 'mm', hint = '') => `
  <label class="range-field">
    <span class="field-heading"><span>${label}${hint ? `<small>${hint}</small>` : ''}</span>
      <span class="number-entry"><input type="number" value="${value}" min="0" max="100" step="1" /><span>${unit}</span></span></span>
    <input type="range" class="range-input" aria-label="${label}" min="0" max="100" value="${value}" style="--range-progress: ${value}%" />
  </label>`;

const segmented = (labels: string[], active: number, columns = labels.length, icons = true) => `
  <div class="segmented-control" style="grid-template-columns: repeat(${columns}, minmax(0, 1fr))">
    ${labels.map((l, i) => `<button type="button" class="${i === active ? 'is-active' : ''}">${icons ? icon : ''}<span>${l}</span></button>`).join('')}
  </div>`;

const tooltip = (label: string) => `
  <span class="help-tooltip"><button type="button" aria-label="Help: ${label}">${icon}</button>
  <span class="tooltip-card" role="tooltip"><strong>${label}</strong><p><strong>Solid</strong> creates a completely filled ball.</p></span></span>`;

const editorMarkup = `
<header class="topbar editor-topbar">
  <div class="brand is-compact"><img alt="" src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E" /><div><strong>Brivel</strong></div></div>
  <nav class="project-actions" aria-label="Project actions">
    <button type="button">${icon}Projects</button>
    <button type="button" class="project-title" title="Name or rename this project"><span>Untitled tennis ball with a long name</span><i>Unsaved</i></button>
    <button type="button">${icon}Save</button>
    <button type="button" aria-label="Open settings" title="Settings">${icon}</button>
  </nav>
  <div class="export-actions">
    <button type="button" class="secondary-action">${icon}3MF</button>
    <button type="button" class="primary-action">${icon}Export STL</button>
  </div>
</header>
<main class="workspace">
  <aside class="control-panel">
    <section class="panel-section model-color-section">
      <div class="section-label"><span>Model colors</span></div>
      ${segmented(['One color', 'Multicolor'], 1)}
      <div class="model-color-grid">
        ${['Ball', 'Bands', 'Text/logo']
          .map((c) => `<label><input type="color" aria-label="${c} color" value="#7fa84f" /><span><strong>${c}</strong><small>#7FA84F</small></span></label>`)
          .join('')}
      </div>
      <p>3MF keeps separate ball, band and marking colors. STL stores geometry only.</p>
    </section>
    <div class="control-group-heading"><strong>Ball</strong><span>Structure, pattern &amp; dimensions</span></div>
    <section class="panel-section">
      <div class="section-label"><span>Structure</span>${tooltip('Structure')}</div>
      ${segmented(['Solid', 'Hollow shell', 'Perforated', 'Airless lattice'], 3, 2)}
    </section>
    <section class="panel-section parameter-stack">
      <div class="section-label"><span>Dimensions</span></div>
      ${rangeRow('Diameter', '72')}
      ${rangeRow('Wall thickness', '2.4', 'mm', 'radial')}
      <div class="read-only-parameter"><span>Panel count<small>classic football layout</small></span><strong>32</strong></div>
    </section>
    <section class="panel-section">
      <div class="section-label"><span>Sport detailing</span>${tooltip('Sport lines')}</div>
      ${segmented(['None', 'Custom', 'Tennis', 'Football'], 1, 2)}
      <div class="seam-parameters">
        <div class="custom-band-controls">
          <div class="custom-band-heading"><span class="mini-label">Custom bands</span>${tooltip('Custom band controls')}</div>
          <button type="button" class="custom-band-add">${icon}Add band</button>
          <div class="custom-band-list">
            <div class="is-selected"><button type="button" class="custom-band-select">${icon}<strong>Band 1</strong><small>50% curve · 0° rotation</small></button><button type="button" class="custom-band-delete" aria-label="Delete custom band 1">${icon}</button></div>
            <div><button type="button" class="custom-band-select">${icon}<strong>Band 2</strong><small>Straight · 45° rotation</small></button><button type="button" class="custom-band-delete" aria-label="Delete custom band 2">${icon}</button></div>
          </div>
          <div class="custom-band-editor">${rangeRow('Rotation', '0', '°')}</div>
        </div>
        <span class="mini-label">Band position</span>
        ${segmented(['Inset', 'Raised'], 0)}
      </div>
    </section>
    <section class="panel-section marking-controls">
      <div class="section-label"><span>Text &amp; logos</span>${tooltip('Text and logos')}</div>
      <div class="marking-add-buttons"><button type="button">${icon}Add text</button><button type="button" disabled>${icon}Add logo</button></div>
      <div class="marking-list">
        <div class="is-selected"><button type="button" class="marking-select">${icon}<strong>BRIVEL</strong><small>Horizontal · 50%</small></button><button type="button" class="marking-delete" aria-label="Delete marking 1">${icon}</button></div>
      </div>
      <div class="marking-editor">
        <span class="mini-label">Type</span>
        ${segmented(['Text', 'Logo'], 0)}
        <label class="text-marking-field"><span>Marking text</span><input type="text" value="brivel" placeholder="BRIVEL" /></label>
        <label class="logo-upload">${icon}<span><strong>Choose logo file</strong><small>PNG, JPG, WebP or SVG · simple monochrome shape</small></span><input type="file" /></label>
        <div class="marking-parameters">
          <span class="mini-label">Font</span>
          ${segmented(['Modern', 'Rounded', 'Technical'], 1, 3, false)}
          ${rangeRow('Text size', '20')}
        </div>
      </div>
      <div class="marking-empty">Add text or a logo, then choose its band and exact position.</div>
    </section>
    <section class="panel-section stand-label-controls">
      <label class="stand-text-field"><span>Text</span><input type="text" value="BRIVEL" /></label>
      <span class="mini-label">Font</span>
      ${segmented(['Modern', 'Rounded', 'Technical'], 0, 3, false)}
      <div class="parameter-stack">${rangeRow('Text size', '14')}</div>
    </section>
  </aside>
  <section class="stage">
    <div class="viewport-canvas"></div>
    <div class="stage-heading"><span>Tennis</span><strong>Airless lattice · 72 mm</strong></div>
    <div class="viewport-help">Drag to orbit <i></i> Scroll to zoom</div>
    <div class="build-overlay"><div class="build-pulse">${icon.replace('<svg', '<svg class="spin"')}</div><span>Updating preview</span></div>
    <div class="error-card">${icon}<div><strong>Couldn’t build this combination</strong><span>The geometry worker stopped unexpectedly.</span></div></div>
  </section>
  <aside class="metrics-panel">
    <section class="metric-group">
      <div class="metric-title">${icon}Dimensions</div>
      <div class="metric-row"><span>Template</span><strong>Tennis</strong></div>
      <div class="metric-row"><span>Bounding size</span><strong>72 × 72 × 72 mm and more text that must be cut</strong></div>
      <div class="metric-row"><span>Volume</span><strong>12,346 mm³</strong></div>
    </section>
    <section class="quality-note">${icon}<div><strong>standard geometry</strong><span>Sport seams and branding are included in the closed export mesh.</span></div></section>
  </aside>
</main>`;

const templateMarkup = `
<main class="template-page">
  <button type="button" class="back-link">${icon}Projects</button>
  <section class="template-heading"><span>New project</span><h1>What do you want to design?</h1><p>Every template remains fully editable after it opens in the creator.</p></section>
  <section class="template-grid">
    ${[
      ['creative', '#7fa84f', 'Blank canvas', 'Full creativity'],
      ['tennis', '#d7e04a', 'Sport', 'Tennis'],
      ['stand', '#b9b4a8', 'Accessory', 'Ball stand'],
      ['massage', '#a84f8b', 'Wellness', 'Massage ball'],
      ['golf', '#f2f2ee', 'Sport', 'Golf'],
    ]
      .map(
        ([id, color, category, name]) =>
          `<button type="button" style="--template-color: ${color}"><span class="template-ball template-${id}">${icon}</span><small>${category}</small><strong>${name}</strong><p>A short description of the template that wraps onto a second line.</p></button>`,
      )
      .join('')}
  </section>
</main>
<div class="modal-backdrop compact" role="presentation">
  <form class="save-project-dialog" role="dialog" aria-modal="true" aria-labelledby="save-project-title">
    <header><h2 id="save-project-title">Save project</h2><button type="button" aria-label="Cancel saving">${icon}</button></header>
    <label>Project name<input type="text" maxlength="64" placeholder="My airless ball" value="Training ball" /></label>
    <button type="submit" class="dialog-save-button">${icon}Save project</button>
  </form>
</div>`;

/** Replaces the view under the shell's top bar (or the whole shell content) with static markup. */
async function showFixture(page: Page, view: 'projects' | 'templates' | 'editor', markup: string) {
  await page.evaluate(
    ([name, html]) => {
      document.getElementById('style-fixture')?.remove();
      const real = document.querySelector<HTMLElement>('#root > .app-shell')!;
      const shell = real.cloneNode(false) as HTMLElement;
      shell.id = 'style-fixture';
      shell.className = `app-shell view-${name}`;
      shell.setAttribute('style', real.getAttribute('style') ?? '');
      shell.style.removeProperty('display');
      const header = name === 'editor' ? '' : real.querySelector('.home-topbar')?.outerHTML ?? '';
      shell.innerHTML = header + html;
      real.style.display = 'none';
      document.getElementById('root')!.append(shell);
    },
    [view, markup] as const,
  );
}

async function clearFixture(page: Page) {
  await page.evaluate(() => {
    document.getElementById('style-fixture')?.remove();
    document.querySelector<HTMLElement>('#root > .app-shell')!.style.display = '';
  });
}

async function choosePreset(page: Page, name: string) {
  await clearFixture(page);
  await page.getByRole('button', { name: 'Open settings' }).first().click();
  await page.locator('.theme-presets button', { hasText: name }).click();
  await page.getByRole('button', { name: 'Close settings' }).click();
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

/** Elements that spill out of the window or out of a box that clips them. */
async function overflowing(page: Page) {
  return page.evaluate(() => {
    const shell = document.getElementById('style-fixture')!;
    const problems: string[] = [];
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    for (const element of shell.querySelectorAll<HTMLElement>('*')) {
      const style = getComputedStyle(element);
      if (style.visibility === 'hidden' || style.display === 'none' || element.closest('svg')) continue;
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0) continue;
      const name = `${element.tagName.toLowerCase()}.${element.className}`;
      if (box.left < -0.5 || box.right > width + 0.5) problems.push(`${name} leaves the window sideways`);
      if (style.position === 'fixed' && (box.top < -0.5 || box.bottom > height + 0.5)) problems.push(`${name} leaves the window`);
      // Text that is cut without an ellipsis.
      const cuts = style.overflowX !== 'visible';
      if (cuts && style.textOverflow !== 'ellipsis' && element.scrollWidth > element.clientWidth + 1 && style.overflowX !== 'auto') {
        problems.push(`${name} clips its content`);
      }
    }
    return problems;
  });
}

describe('stylesheet', () => {
  let session: StudioSession;
  let page: Page;
  beforeAll(async () => {
    await mkdir(shotFolder, { recursive: true });
    session = await openStudio();
    page = session.page;
    await page.waitForSelector('#root > .app-shell');
  });
  afterAll(async () => session?.close());

  it('serves the page head and the mount element as built', async () => {
    const head = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]')?.getAttribute('content'),
      description: document.querySelector('meta[name="description"]')?.getAttribute('content'),
      title: document.title,
      script: Array.from(document.querySelectorAll('head script[type="module"]')).map((e) => [e.getAttribute('src'), e.hasAttribute('crossorigin')]),
      style: Array.from(document.querySelectorAll('head link[rel="stylesheet"]')).map((e) => [e.getAttribute('href'), e.hasAttribute('crossorigin')]),
      roots: document.querySelectorAll('body > #root').length,
    }));
    expect(head).toMatchObject({
      lang: 'en',
      charset: 'UTF-8',
      viewport: 'width=device-width, initial-scale=1.0',
      description: 'Brivel — printable airless ball generator for macOS and Windows.',
      title: 'Brivel',
      roots: 1,
    });
    expect(head.script).toEqual([[expect.stringMatching(/^\/assets\/index-[\w-]+\.js$/), true]]);
    expect(head.style).toEqual([[expect.stringMatching(/^\/assets\/index-[\w-]+\.css$/), true]]);
  });

  it('loads no font files for display and uses the system font stack', async () => {
    const family = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
    expect(family).toMatch(/^-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto/);
    const fonts = await page.evaluate(() => performance.getEntriesByType('resource').filter((r) => /\.(woff2?|ttf|otf)$/.test(r.name)).length);
    expect(fonts).toBe(0);
  });

  it.each([
    [1181, ['304px', '248px'], ['125px', '244px'], 4],
    [1180, ['286px', '224px'], ['105px', '218px'], 3],
    [1000, ['286px', '224px'], ['105px', '218px'], 3],
  ])('at %s px lays out the editor columns %j and top bar %j, with %s cards a row', async (width, workspace, topbar, cards) => {
    await page.setViewportSize({ width, height: 800 });
    await showFixture(page, 'editor', editorMarkup);
    const columns = await page.evaluate(() => ({
      workspace: getComputedStyle(document.querySelector('#style-fixture .workspace')!).gridTemplateColumns.split(' '),
      topbar: getComputedStyle(document.querySelector('#style-fixture .editor-topbar')!).gridTemplateColumns.split(' '),
      stage: document.querySelector('#style-fixture .stage')!.getBoundingClientRect().width,
    }));
    expect([columns.workspace[0], columns.workspace[2]]).toEqual(workspace);
    expect([columns.topbar[0], columns.topbar[2]]).toEqual(topbar);
    expect(columns.stage).toBeGreaterThanOrEqual(400);
    await showFixture(page, 'projects', dashboardMarkup);
    const grid = await page.evaluate(
      () => getComputedStyle(document.querySelector('#style-fixture .dashboard-projects')!).gridTemplateColumns.split(' ').length,
    );
    expect(grid).toBe(cards);
    await clearFixture(page);
  });

  it('keeps the shell 980 px wide below that and never scrolls the document', async () => {
    await page.setViewportSize({ width: 900, height: 640 });
    await showFixture(page, 'editor', editorMarkup);
    const shellWidth = await page.locator('#style-fixture').evaluate((shell) => shell.getBoundingClientRect().width);
    expect(shellWidth).toBe(980);
    // Focus an element beyond the right edge and try to scroll every way there is.
    await page.locator('#style-fixture .primary-action').focus();
    await page.mouse.wheel(400, 400);
    const scrolled = await page.evaluate(() => {
      window.scrollTo(500, 500);
      const root = document.getElementById('root')!;
      root.scrollLeft = 500;
      document.body.scrollLeft = 500;
      return {
        window: [window.scrollX, window.scrollY],
        root: root.scrollLeft,
        body: document.body.scrollLeft,
        page: document.scrollingElement!.scrollWidth <= document.documentElement.clientWidth,
      };
    });
    expect(scrolled).toEqual({ window: [0, 0], root: 0, body: 0, page: true });
    await clearFixture(page);
  });

  it.each([
    ['Light', 'rgb(244, 245, 242)'],
    ['Warm gray', 'rgb(233, 231, 225)'],
    ['Dark', 'rgb(32, 34, 31)'],
  ])('renders the views in the %s preset without spills', async (preset, background) => {
    await page.setViewportSize({ width: 1440, height: 900 });
    await choosePreset(page, preset);
    const slug = preset.toLowerCase().replace(' ', '-');

    await showFixture(page, 'projects', dashboardMarkup);
    expect(await page.locator('#style-fixture').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe(background);
    expect(await overflowing(page)).toEqual([]);
    await page.screenshot({ path: `${shotFolder}/dashboard-${slug}.png`, animations: 'disabled' });

    await showFixture(page, 'editor', editorMarkup);
    // Show the help card nearest the panel's edge, as a hover would (the page's own tooltips place it).
    await page.evaluate(() => {
      const card = document.querySelector<HTMLElement>('#style-fixture .help-tooltip .tooltip-card')!;
      const button = card.previousElementSibling!.getBoundingClientRect();
      card.style.setProperty('--tooltip-left', `${button.left - 192}px`);
      card.style.setProperty('--tooltip-top', `${button.top + 29}px`);
      card.style.visibility = 'visible';
      card.style.opacity = '1';
    });
    // The error card keeps its fixed light colours in every preset.
    expect(await page.locator('#style-fixture .error-card').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe(
      'rgb(255, 248, 242)',
    );
    expect(await overflowing(page)).toEqual([]);
    await page.screenshot({ path: `${shotFolder}/editor-${slug}.png`, animations: 'disabled' });

    await showFixture(page, 'templates', templateMarkup);
    expect(await overflowing(page)).toEqual([]);
    await page.screenshot({ path: `${shotFolder}/templates-${slug}.png`, animations: 'disabled' });
    await clearFixture(page);

    await page.getByRole('button', { name: 'Open settings' }).first().click();
    await page.getByRole('dialog').waitFor();
    await page.screenshot({ path: `${shotFolder}/settings-${slug}.png`, animations: 'disabled' });
    await page.getByRole('button', { name: 'Close settings' }).click();
  });

  it('switches accent-filled surfaces to dark text for a light accent', async () => {
    await choosePreset(page, 'Light');
    await page.getByRole('button', { name: 'Open settings' }).first().click();
    await page.getByLabel('Interface accent', { exact: true }).fill('#f0e060');
    await page.getByRole('button', { name: 'Close settings' }).click();
    await showFixture(page, 'projects', dashboardMarkup);
    const colors = await page.evaluate(() =>
      ['.design-new-button', '.toast'].map((s) => getComputedStyle(document.querySelector(`#style-fixture ${s}`)!).color),
    );
    expect(colors).toEqual(['rgb(23, 26, 21)', 'rgb(23, 26, 21)']);
    await clearFixture(page);
    await page.getByRole('button', { name: 'Open settings' }).first().click();
    await page.getByRole('button', { name: 'Restore default' }).click();
    await page.getByRole('button', { name: 'Close settings' }).click();
  });
});
