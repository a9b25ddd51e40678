// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GenerationResult } from '../../worker/protocol';
import type { ExportSource } from './mesh-source';
import { readPackageTexts } from './package-reader';
import { writeStl } from './stl';

type ExportModule = typeof import('./export-mesh');

const result: ExportSource = {
  positions: new Float32Array([0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10]),
  indices: new Uint32Array([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]),
  triangleMaterials: new Uint8Array([0, 1, 2, 0]),
  colorMode: 'multi',
  color: '#7fa84f',
  detailColor: '#f2f1ea',
  markingColor: '#20231f',
};

interface HostCall {
  command: string;
  payload: unknown;
  options?: { headers?: Record<string, string> };
}

const loads = { dialog: 0, files: 0 };
let calls: HostCall[];
let answers: Record<string, (payload: unknown) => unknown>;

/** A stand-in for the host's command bridge and presence flag. */
function installHost(hosted: boolean): void {
  const global = globalThis as Record<string, unknown>;
  global.__BRIVEL_HOST__ = hosted;
  global.__BRIVEL_IPC__ = {
    invoke: async (command: string, payload?: unknown, options?: HostCall['options']) => {
      calls.push({ command, payload, options });
      const answer = answers[command];
      if (!answer) throw new Error(`Command ${command} not allowed`);
      return answer(payload);
    },
  };
}

/** A fresh copy of the export module, so each case starts with the bindings not loaded. */
async function freshExport(): Promise<ExportModule> {
  vi.resetModules();
  vi.doMock('./host-dialog', async (original) => {
    loads.dialog += 1;
    return original();
  });
  vi.doMock('./host-fs', async (original) => {
    loads.files += 1;
    return original();
  });
  return import('./export-mesh');
}

beforeEach(() => {
  loads.dialog = 0;
  loads.files = 0;
  calls = [];
  answers = {
    'plugin:dialog|save': () => '/home/ana/brivel-ball.3mf',
    'plugin:fs|write_file': () => null,
  };
});

afterEach(() => {
  const global = globalThis as Record<string, unknown>;
  delete global.__BRIVEL_HOST__;
  delete global.__BRIVEL_IPC__;
  vi.doUnmock('./host-dialog');
  vi.doUnmock('./host-fs');
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('exportMesh inside the desktop host', () => {
  it.each([
    ['3mf', 'stand', 'brivel-stand.3mf', '3MF model'],
    ['3mf', 'ball', 'brivel-ball.3mf', '3MF model'],
    ['stl', 'stand', 'brivel-stand.stl', 'STL mesh'],
    ['stl', undefined, 'brivel-ball.stl', 'STL mesh'],
  ] as const)('opens the save dialog for %s of a %s as %s with the one filter %s', async (format, kind, name, filter) => {
    installHost(true);
    const { exportMesh } = await freshExport();
    await expect(exportMesh(result, format, kind)).resolves.toBe(true);
    expect(calls[0]).toEqual({
      command: 'plugin:dialog|save',
      payload: { options: { defaultPath: name, filters: [{ name: filter, extensions: [format] }] } },
      options: undefined,
    });
    expect(calls.map((c) => c.command)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file']);
  });

  it.each([
    ['a Windows path', 'C:\\Users\\Zoë\\Models\\brivel ball (1).stl', 'C%3A%5CUsers%5CZo%C3%AB%5CModels%5Cbrivel%20ball%20(1).stl'],
    ['a path outside the home folder', '/tmp/a#b?c&d=e.stl', '%2Ftmp%2Fa%23b%3Fc%26d%3De.stl'],
  ])('writes the file bytes as the body to %s, the path percent-encoded', async (_, path, encoded) => {
    installHost(true);
    answers['plugin:dialog|save'] = () => path;
    const { exportMesh } = await freshExport();
    await expect(exportMesh(result, 'stl')).resolves.toBe(true);
    const write = calls[1];
    expect(write.command).toBe('plugin:fs|write_file');
    expect(write.payload).toBeInstanceOf(Uint8Array);
    expect(write.payload).toEqual(writeStl(result));
    expect(write.options).toEqual({ headers: { path: encoded, options: '{}' } });
    expect(decodeURIComponent(encoded)).toBe(path);
  });

  it('writes the 3MF package of a generation result as the worker sends it', async () => {
    installHost(true);
    const { exportMesh } = await freshExport();
    const generated: GenerationResult = {
      positions: result.positions,
      indices: result.indices,
      previewPositions: new Float32Array(0),
      previewIndices: new Uint32Array(0),
      previewNormals: new Float32Array(0),
      triangleMaterials: new Uint8Array([0, 1, 2, 0]),
      previewTriangleMaterials: new Uint8Array(0),
      color: '#7fa84f',
      detailColor: '#f2f1ea',
      markingColor: '#20231f',
      colorMode: 'multi',
      stats: {
        vertices: 4,
        triangles: 4,
        volume: 166.67,
        surfaceArea: 236.6,
        genus: 0,
        watertight: true,
        nonManifoldEdges: 0,
        components: 1,
        componentVolumes: [166.67],
        buildTimeMs: 1,
        dimensions: [10, 10, 10],
        warnings: [],
      },
    };
    await exportMesh(generated, '3mf');
    const texts = readPackageTexts(calls[1].payload as Uint8Array);
    expect(Object.keys(texts)).toEqual(['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
  });

  it.each([null, ''])('gives false and writes nothing when the dialog answers %j; the next export asks again', async (answer) => {
    installHost(true);
    answers['plugin:dialog|save'] = () => answer;
    const { exportMesh } = await freshExport();
    await expect(exportMesh(result, '3mf', 'stand')).resolves.toBe(false);
    await expect(exportMesh(result, '3mf', 'stand')).resolves.toBe(false);
    expect(calls.map((c) => c.command)).toEqual(['plugin:dialog|save', 'plugin:dialog|save']);
    expect(loads).toEqual({ dialog: 1, files: 1 });
  });

  it.each([
    ['an error', new Error('Permission denied: /etc/brivel.stl'), 'Permission denied: /etc/brivel.stl'],
    ['a plain text', 'Read-only file system (os error 30)', 'Read-only file system (os error 30)'],
    ['an object with a message', { message: 'Disk full' }, 'Disk full'],
  ])('rejects with the host message when the write is refused with %s', async (_, refusal, message) => {
    installHost(true);
    answers['plugin:fs|write_file'] = () => {
      throw refusal;
    };
    const { exportMesh } = await freshExport();
    const failure = await exportMesh(result, 'stl').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(message);
  });

  it.each([undefined, null, {}, ''])('never shows "undefined" or "[object Object]" for a refusal of %j', async (refusal) => {
    installHost(true);
    answers['plugin:dialog|save'] = () => {
      throw refusal;
    };
    const { exportMesh } = await freshExport();
    const failure = (await exportMesh(result, 'stl').catch((error: unknown) => error)) as Error;
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toMatch(/plugin:dialog\|save/);
    expect(failure.message).not.toMatch(/undefined|\[object Object\]/);
    expect(calls).toHaveLength(1);
  });

  it('rejects with the loader error when a binding cannot be loaded, and loads again at the next export', async () => {
    installHost(true);
    const { exportMesh } = await freshExport();
    vi.doMock('./host-fs', () => {
      throw new Error('Failed to fetch dynamically imported module');
    });
    const failure = (await exportMesh(result, 'stl').catch((error: unknown) => error)) as Error;
    expect(failure).toBeInstanceOf(Error);
    expect(`${failure.message} ${String((failure.cause as Error | undefined)?.message)}`).toMatch(/Failed to fetch/);
    expect(calls).toEqual([]);
    vi.doMock('./host-fs', async (original) => original());
    vi.resetModules();
    await expect(exportMesh(result, 'stl')).resolves.toBe(true);
  });

  it('loads both bindings once, at the first hosted export', async () => {
    installHost(true);
    const { exportMesh } = await freshExport();
    expect(loads).toEqual({ dialog: 0, files: 0 });
    await exportMesh(result, 'stl');
    await exportMesh(result, '3mf');
    expect(loads).toEqual({ dialog: 1, files: 1 });
  });
});

describe('exportMesh in a plain browser', () => {
  function stubDownloads() {
    const created: Blob[] = [];
    const revoked: string[] = [];
    const clicks: HTMLAnchorElement[] = [];
    URL.createObjectURL = (blob: Blob) => {
      created.push(blob);
      return `blob:brivel/${created.length}`;
    };
    URL.revokeObjectURL = (url: string) => void revoked.push(url);
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push(this);
    });
    return { created, revoked, clicks };
  }

  it('downloads brivel-ball.stl as model/stl at once and revokes the address a second later', async () => {
    vi.useFakeTimers();
    installHost(false);
    const downloads = stubDownloads();
    const { exportMesh } = await freshExport();
    await expect(exportMesh(result, 'stl')).resolves.toBe(true);
    expect(downloads.clicks).toHaveLength(1);
    const link = downloads.clicks[0];
    expect(link.download).toBe('brivel-ball.stl');
    expect(link.href).toBe('blob:brivel/1');
    expect(link.isConnected).toBe(false);
    expect(downloads.created[0].type).toBe('model/stl');
    expect(downloads.created[0].size).toBe(writeStl(result).length);
    vi.advanceTimersByTime(999);
    expect(downloads.revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(downloads.revoked).toEqual(['blob:brivel/1']);
    expect(calls).toEqual([]);
    expect(loads).toEqual({ dialog: 0, files: 0 });
  });

  it('downloads a stand 3MF with the 3MF media type', async () => {
    installHost(false);
    const downloads = stubDownloads();
    const { exportMesh } = await freshExport();
    await exportMesh(result, '3mf', 'stand');
    expect(downloads.clicks[0].download).toBe('brivel-stand.3mf');
    expect(downloads.created[0].type).toBe('application/vnd.ms-package.3dmanufacturing-3dmodel+xml');
  });

  it('checks the host flag at each export', async () => {
    installHost(false);
    const downloads = stubDownloads();
    const { exportMesh } = await freshExport();
    await exportMesh(result, 'stl');
    (globalThis as Record<string, unknown>).__BRIVEL_HOST__ = true;
    await exportMesh(result, 'stl');
    expect(downloads.clicks).toHaveLength(1);
    expect(calls.map((c) => c.command)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file']);
  });
});

describe('exportMesh with a format it does not know', () => {
  it.each([true, false])('refuses before anything is shown or written (hosted: %s)', async (hosted) => {
    installHost(hosted);
    const create = vi.fn(() => 'blob:x');
    URL.createObjectURL = create;
    const { exportMesh } = await freshExport();
    const failure = (await exportMesh(result, 'obj' as never).catch((error: unknown) => error)) as Error;
    expect(failure).toBeInstanceOf(Error);
    expect(failure.message).toContain('obj');
    expect(calls).toEqual([]);
    expect(create).not.toHaveBeenCalled();
    expect(loads).toEqual({ dialog: 0, files: 0 });
  });
});
