import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, serveFolder, type StaticServer } from '../testing/browser';
import { readPackageTexts } from './package-reader';
import { stlHeaderText } from './stl';

/** The export module bundled on its own into a throw-away folder, on a bare page. */
async function buildTestPage(folder: string): Promise<void> {
  await build({
    configFile: false,
    logLevel: 'silent',
    root: folder,
    build: {
      outDir: folder,
      emptyOutDir: false,
      minify: false,
      lib: { entry: resolve(__dirname, 'export-mesh.ts'), formats: ['es'], fileName: () => 'export-mesh.js' },
    },
  });
  await writeFile(
    join(folder, 'index.html'),
    `<!doctype html><meta charset="utf-8"><title>export</title>
<script type="module">
  import * as exporter from './export-mesh.js';
  const created = [];
  const revoked = [];
  const createObjectURL = URL.createObjectURL.bind(URL);
  const revokeObjectURL = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    const url = createObjectURL(blob);
    created.push({ url, type: blob.type, size: blob.size });
    return url;
  };
  URL.revokeObjectURL = (url) => {
    revoked.push(url);
    revokeObjectURL(url);
  };
  window.exportTest = { exporter, created, revoked };
</script>`,
  );
}

declare global {
  interface Window {
    exportTest: {
      exporter: typeof import('./export-mesh');
      created: { url: string; type: string; size: number }[];
      revoked: string[];
    };
  }
}

describe('export in a plain browser', () => {
  let folder: string;
  let server: StaticServer;
  let browser: Browser;
  let context: BrowserContext;
  let page: Page;

  beforeAll(async () => {
    folder = await mkdtemp(join(tmpdir(), 'brivel-export-'));
    await buildTestPage(folder);
    server = await serveFolder(folder);
    browser = await launchBrowser();
    context = await browser.newContext({ acceptDownloads: true });
    // The page's timers run on a clock the tests move on, so the address's second is counted exactly.
    await context.clock.install();
    page = await context.newPage();
    await page.goto(server.url + '/index.html');
    await page.waitForFunction(() => window.exportTest !== undefined);
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  /** Exports the tetrahedron in the page; gives the resolved value and the download. */
  async function exportInPage(format: 'stl' | '3mf', kind?: 'ball' | 'stand') {
    const [download, resolved] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(
        ([format, kind]) =>
          window.exportTest.exporter.exportMesh(
            {
              positions: new Float32Array([0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10]),
              indices: new Uint32Array([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]),
              triangleMaterials: new Uint8Array([0, 1, 2, 0]),
              colorMode: 'multi',
              color: '#7fa84f',
              detailColor: '#f2f1ea',
              markingColor: '#20231f',
              exportUpAxis: kind === 'stand' ? 'y' : undefined,
            },
            format,
            kind,
          ),
        [format, kind] as const,
      ),
    ]);
    return { download, resolved, bytes: new Uint8Array(await readFile(await download.path())) };
  }

  it('downloads brivel-ball.stl as model/stl, gives true at once and revokes the address a second later', async () => {
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60_000);
    const revoked = () => page.evaluate(() => window.exportTest.revoked);
    try {
      const { download, resolved, bytes } = await exportInPage('stl');
      expect(resolved).toBe(true);
      expect(download.suggestedFilename()).toBe('brivel-ball.stl');
      expect(bytes.length).toBe(84 + 50 * 4);
      expect(new TextDecoder().decode(bytes.subarray(0, 60))).toBe(stlHeaderText);
      await page.clock.runFor(999);
      expect(await revoked()).toEqual([]);
      await page.clock.runFor(1);
    } finally {
      await page.clock.resume();
    }
    const [created] = await page.evaluate(() => window.exportTest.created);
    expect(created).toMatchObject({ type: 'model/stl', size: 284 });
    expect(await revoked()).toEqual([created.url]);
    const stillThere = await page.evaluate((url) => fetch(url).then(() => true, () => false), created.url);
    expect(stillThere).toBe(false);
  });

  it('downloads a stand as brivel-stand.3mf with the 3MF media type and the stand model', async () => {
    const { download, resolved, bytes } = await exportInPage('3mf', 'stand');
    expect(resolved).toBe(true);
    expect(download.suggestedFilename()).toBe('brivel-stand.3mf');
    const created = (await page.evaluate(() => window.exportTest.created)).at(-1);
    expect(created?.type).toBe('application/vnd.ms-package.3dmanufacturing-3dmodel+xml');
    const model = readPackageTexts(bytes)['3D/3dmodel.model'];
    expect(model).toContain('<metadata name="Title">Brivel generated ball stand</metadata>');
    expect(model).toContain('<vertex x="10" y="0" z="0"/><vertex x="0" y="0" z="10"/><vertex x="0" y="-10" z="0"/>');
  });

  it('loads no host binding in a plain browser', async () => {
    const scripts = await page.evaluate(() =>
      performance.getEntriesByType('resource').map((entry) => entry.name.split('/').pop()),
    );
    expect(scripts.some((name) => name?.startsWith('host-'))).toBe(false);
  });
});
