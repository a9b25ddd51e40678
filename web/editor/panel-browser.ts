// Browser-test support for the markings and stand panels: seeded projects, a record of every build
// the page asks the generation worker for together with what came back, and row readers.
import type { Locator, Page } from 'playwright-core';

export interface BuildRecord {
  id: number;
  ok: boolean;
  parameters: Record<string, unknown> & {
    markings?: Array<Record<string, unknown>>;
    standText?: string;
    standTextVectorData?: string;
  };
  triangles?: number;
  /** Triangles of the marking material (text, logos, the stand label). */
  markingTriangles?: number;
  /** The result's warnings. */
  warnings?: string[];
  error?: string;
}

declare global {
  interface Window {
    __builds: BuildRecord[];
  }
}

/**
 * Installed before the page's scripts: wraps the worker constructor so that every request posted to
 * the generation worker and its reply are kept in `window.__builds`, read as they arrive.
 */
export async function recordBuilds(page: Page): Promise<void> {
  // Plain script text: it runs in the page as written, before the page's own scripts.
  await page.addInitScript(`(() => {
    const Native = window.Worker;
    window.__builds = [];
    window.Worker = class extends Native {
      constructor(url, options) {
        super(url, options);
        const requests = new Map();
        const post = this.postMessage.bind(this);
        this.postMessage = (message, transfer) => {
          if (message && typeof message.id === 'number' && message.parameters) {
            requests.set(message.id, JSON.parse(JSON.stringify(message.parameters)));
          }
          return post(message, transfer);
        };
        this.addEventListener('message', (event) => {
          const reply = event.data;
          if (!reply || typeof reply.id !== 'number') return;
          const record = { id: reply.id, ok: reply.ok === true, parameters: requests.get(reply.id) || {} };
          if (reply.ok && reply.result) {
            const materials = reply.result.previewTriangleMaterials;
            record.triangles = materials.length;
            let marking = 0;
            for (let index = 0; index < materials.length; index += 1) if (materials[index] === 2) marking += 1;
            record.markingTriangles = marking;
            record.warnings = reply.result.stats.warnings;
          } else {
            record.error = reply.error;
          }
          window.__builds.push(record);
        });
      }
    };
  })();`);
}

/** Waits for a finished build whose request satisfies `test` (a function source run in the page). */
export async function waitForBuildOf(page: Page, test: string): Promise<BuildRecord> {
  const handle = await page.waitForFunction(
    (source) => {
      const matches = new Function('parameters', `return (${source})(parameters);`) as (p: unknown) => boolean;
      return window.__builds.find((build) => matches(build.parameters)) ?? false;
    },
    test,
    { polling: 100 },
  );
  return (await handle.jsonValue()) as BuildRecord;
}

export const projectsKey = 'brivel.projects.v2';

/** Stores projects, reloads, and leaves the dashboard showing them. */
export async function seedProjects(page: Page, projects: Array<{ name: string; parameters: Record<string, unknown> }>) {
  const records = projects.map(({ name, parameters }, index) => ({
    id: `seeded-${index}`,
    name,
    parameters,
    createdAt: '2026-02-01T10:00:00.000Z',
    updatedAt: '2026-02-01T10:00:00.000Z',
  }));
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [projectsKey, JSON.stringify(records)] as const);
  await page.reload();
  await page.waitForSelector('.view-projects');
}

export async function openProject(page: Page, name: string) {
  if ((await page.locator('.view-editor').count()) > 0) await leaveEditor(page);
  await page.getByRole('button', { name: `Open ${name}`, exact: true }).click();
  await page.locator('.view-editor .control-panel').waitFor();
}

export async function leaveEditor(page: Page) {
  await page.locator('.project-actions').getByRole('button', { name: 'Projects' }).click();
  await page.locator('.view-projects').waitFor();
}

export { expectNotice } from '../testing/browser';

export function slider(scope: Page | Locator, label: string): Locator {
  return scope.getByRole('slider', { name: label, exact: true });
}

/** The number box of the range row whose slider carries `label`. */
export function numberBox(scope: Page | Locator, label: string): Locator {
  return rangeRow(scope, label).locator('input[type=number]');
}

/** The range row whose slider carries `label`. */
export function rangeRow(scope: Page | Locator, label: string): Locator {
  return scope.locator(`.range-field:has(input[type=range][aria-label="${label}"])`);
}

/** The labels of the range rows inside `scope`, in order. */
export function rowLabels(scope: Locator): Promise<string[]> {
  return scope.locator('.range-input').evaluateAll((inputs) => inputs.map((input) => input.getAttribute('aria-label') ?? ''));
}

/** The segmented control right after the mini-label `label`. */
export function segmentedAfter(scope: Locator, label: string): Locator {
  return scope.locator(`.mini-label:text-is("${label}") + .segmented-control`);
}
