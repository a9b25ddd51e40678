import { createServer, type Server } from 'node:http';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { build } from 'vite';
import type { Browser } from 'playwright-core';
import { launchBrowser } from '../web/testing/browser';

// A page of its own that runs the generation client and worker as the
// studio bundles them, served once with the wasm labelled as wasm (the
// streaming compile) and once without (the fallback to compiling bytes).

let folder: string;
let browser: Browser;

beforeAll(async () => {
  folder = await mkdtemp(join(tmpdir(), 'brivel-worker-page-'));
  const client = fileURLToPath(new URL('./client.ts', import.meta.url));
  const parameters = fileURLToPath(new URL('../web/model/parameters.ts', import.meta.url));
  await writeFile(join(folder, 'index.html'), '<!doctype html><script type="module" src="./main.ts"></script>');
  await writeFile(
    join(folder, 'main.ts'),
    `import { GenerationClient } from ${JSON.stringify(client)};
import { defaultParameters } from ${JSON.stringify(parameters)};
const client = new GenerationClient();
client.subscribe((s) => {
  window.status = JSON.stringify({ state: s.state, error: s.error, triangles: s.ball?.stats.triangles, volume: s.ball?.stats.volume, buffer: s.ball?.positions.buffer.byteLength });
});
client.setDesign({ ...defaultParameters, diameter: 40, quality: 'draft', mode: 'solid', pattern: 'none', seamPattern: 'none', markings: [] });
client.setEnabled(true);
`,
  );
  await build({
    root: folder,
    configFile: false,
    logLevel: 'silent',
    build: { outDir: join(folder, 'dist'), target: 'es2022', assetsInlineLimit: 0 },
    worker: { format: 'es' },
  });
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

function serve(root: string, wasmType: string | null): Promise<{ url: string; server: Server }> {
  const types: Record<string, string> = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': wasmType ?? '' };
  const server = createServer(async (request, response) => {
    const path = new URL(request.url ?? '/', 'http://x').pathname;
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    try {
      if (wasmType === null && extname(file) === '.wasm') throw new Error('withheld');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      resolve({ url: `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/`, server });
    }),
  );
}

describe('generation worker in the browser', () => {
  it.each([
    ['streaming the wasm', 'application/wasm'],
    ['compiling the bytes when streaming is refused', 'application/octet-stream'],
  ])('builds a mesh %s', async (_name, wasmType) => {
    const { url, server } = await serve(join(folder, 'dist'), wasmType);
    const page = await browser.newPage();
    try {
      await page.goto(url);
      await page.waitForFunction(() => /"state":"(ready|error)"/.test(String(window.status)));
      const status = JSON.parse(await page.evaluate(() => String(window.status)));
      expect(status.error).toBeNull();
      expect(status.state).toBe('ready');
      expect(status.triangles).toBeGreaterThan(100);
      expect(status.volume / ((4 / 3) * Math.PI * 20 ** 3)).toBeGreaterThan(0.97);
      expect(status.buffer).toBeGreaterThan(0);
    } finally {
      await page.close();
      await new Promise((resolve) => server.close(resolve));
    }
  });

  it('reports the loader failure when the kernel cannot be fetched', async () => {
    const { url, server } = await serve(join(folder, 'dist'), null);
    const page = await browser.newPage();
    try {
      await page.goto(url);
      await page.waitForFunction(() => /"state":"(ready|error)"/.test(String(window.status)));
      const status = JSON.parse(await page.evaluate(() => String(window.status)));
      expect(status.state).toBe('error');
      expect(status.error).toBe('Could not load the geometry kernel (404).');
    } finally {
      await page.close();
      await new Promise((resolve) => server.close(resolve));
    }
  });
});
