// Test support: serves a built folder over loopback and drives Debian's Chromium with playwright-core.
import { createServer, type Server } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { testDeadlineMs } from './deadline';

const mimeTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/** Serves `root` on a free loopback port; unknown paths answer the folder's index.html. */
export async function serveFolder(root: string): Promise<StaticServer> {
  const base = resolve(root);
  const server: Server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      let file = normalize(join(base, path));
      if (!file.startsWith(base)) throw new Error('outside');
      const info = await stat(file).catch(() => null);
      if (!info || info.isDirectory()) file = join(base, 'index.html');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': mimeTypes[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

export const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-sync',
  '--disable-quic',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--ignore-gpu-blocklist',
];

/**
 * Kept in every page before its own scripts: each notice the studio shows, in order, with the role
 * of the live region that announces it. A notice hides itself after a few seconds, which a test on
 * a busy machine may only look after; it finds the notice here instead.
 */
const noticeRecorder = `(() => {
  const notices = (window.__notices = []);
  let shown = null;
  const look = () => {
    const toast = document.querySelector('.toast');
    if (!toast) return void (shown = null);
    const text = toast.textContent;
    if (shown && shown.toast === toast && shown.text === text) return;
    shown = { toast, text };
    notices.push({ text, role: (toast.parentElement && toast.parentElement.getAttribute('role')) || '' });
  };
  new MutationObserver(look).observe(document, { subtree: true, childList: true, characterData: true });
})();`;

export interface ShownNotice {
  text: string;
  /** `status` (announced politely) or `alert`. */
  role: string;
}

declare global {
  interface Window {
    __notices: ShownNotice[];
  }
}

/**
 * Waits until the page has shown this notice (its exact text, or text the pattern matches) since
 * the last one a test waited for, and answers it with the region that announced it. Notices come in
 * order: the ones before it are passed over.
 */
export async function expectNotice(page: Page, text: string | RegExp): Promise<ShownNotice> {
  const wanted = typeof text === 'string' ? { exact: text } : { source: text.source, flags: text.flags };
  const found = await page.waitForFunction((want) => {
    const matches = (shown: string) =>
      'exact' in want ? shown === want.exact : new RegExp(want.source, want.flags).test(shown);
    const at = window.__notices.findIndex((notice) => matches(notice.text));
    return at >= 0 && window.__notices.splice(0, at + 1)[at];
  }, wanted);
  return (await found.jsonValue()) as ShownNotice;
}

/**
 * Launches the browser. Its every context (and so every page, also from `browser.newPage()`) waits
 * for a state until the tests' deadline rather than Playwright's 30 s, which a busy machine misses,
 * and records the notices its pages show (see `expectNotice`).
 */
export async function launchBrowser(): Promise<Browser> {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: chromiumArgs,
    headless: true,
    timeout: testDeadlineMs,
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    context.setDefaultTimeout(testDeadlineMs);
    context.setDefaultNavigationTimeout(testDeadlineMs);
    await context.addInitScript(noticeRecorder);
    return context;
  };
  return browser;
}

export interface StudioSession {
  browser: Browser;
  context: BrowserContext;
  page: Page;
  server: StaticServer;
  errors: string[];
  close(): Promise<void>;
}

/** Opens the built studio (dist/ by default) in a fresh browser context. */
export async function openStudio(
  options: { folder?: string; path?: string; locale?: string; viewport?: { width: number; height: number } } = {},
): Promise<StudioSession> {
  const server = await serveFolder(options.folder ?? resolve(process.cwd(), 'dist'));
  const browser = await launchBrowser();
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1440, height: 900 },
    locale: options.locale ?? 'en-US',
    acceptDownloads: true,
  });
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(server.url + (options.path ?? '/'));
  return {
    browser,
    context,
    page,
    server,
    errors,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
