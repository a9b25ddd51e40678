/**
 * Saving an exported mesh: the file is written in the chosen format, then
 * handed to the desktop host (its save dialog picks the path, its file service
 * writes the bytes) or, in a plain browser, to a download.
 */
import type { DesignKind } from '../model/parameters';
import type { ExportSource } from './mesh-source';
import { writeStl } from './stl';
import { write3mfAsync } from './three-mf';

/** The export's file format; also the file extension. */
export type ExportFormat = 'stl' | '3mf';

/** One file type offered by the save dialog. */
export interface FileFilter {
  name: string;
  extensions: string[];
}

/** The save dialog's request: the suggested file name alone and exactly one filter. */
export interface ExportDialogOptions {
  defaultPath: string;
  filters: FileFilter[];
}

/** The file write: the bytes as the request body, the path percent-encoded and the options as JSON text. */
export interface WriteFileRequest {
  body: Uint8Array;
  headers: { path: string; options: string };
}

interface FormatEntry {
  write(source: ExportSource): Uint8Array<ArrayBuffer> | Promise<Uint8Array<ArrayBuffer>>;
  filterName: string;
  mediaType: string;
}

const formats: Readonly<Record<ExportFormat, FormatEntry>> = {
  stl: { write: writeStl, filterName: 'STL mesh', mediaType: 'model/stl' },
  '3mf': {
    write: write3mfAsync,
    filterName: '3MF model',
    mediaType: 'application/vnd.ms-package.3dmanufacturing-3dmodel+xml',
  },
};

/** The suggested file name, e.g. brivel-stand.3mf. */
export function exportFileName(format: ExportFormat, kind: DesignKind = 'ball'): string {
  return `brivel-${kind}.${format}`;
}

/** The save-dialog request for a format. */
export function exportDialogOptions(format: ExportFormat, kind: DesignKind = 'ball'): ExportDialogOptions {
  return { defaultPath: exportFileName(format, kind), filters: [{ name: formats[format].filterName, extensions: [format] }] };
}

/** The page runs inside the desktop host when the host's initialisation script has set its flag. */
export function isHosted(): boolean {
  return Boolean((globalThis as { __BRIVEL_HOST__?: unknown }).__BRIVEL_HOST__);
}

interface HostServices {
  save(options: ExportDialogOptions): Promise<string | null>;
  writeFile(path: string, data: Uint8Array): Promise<void>;
}

let hostServices: Promise<HostServices> | undefined;

/** Both host bindings, loaded together at the first hosted export and kept from then on. */
function loadHostServices(): Promise<HostServices> {
  if (!hostServices) {
    // Both loads settle before the export goes on or fails, so no load is
    // left running when the next export tries again.
    const loading = Promise.allSettled([import('./host-dialog'), import('./host-fs')]).then(([dialog, files]) => {
      if (dialog.status === 'rejected') throw dialog.reason;
      if (files.status === 'rejected') throw files.reason;
      return {
        save: dialog.value.save,
        writeFile: (path: string, data: Uint8Array) => files.value.writeFile(path, data),
      };
    });
    hostServices = loading;
    // A failed load is not kept, so the next export tries again.
    loading.catch(() => {
      if (hostServices === loading) hostServices = undefined;
    });
  }
  return hostServices;
}

/** Starts a browser download of the bytes; the object URL is revoked a second later. */
export function downloadFile(bytes: Uint8Array, fileName: string, mediaType: string): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mediaType }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

/**
 * Writes the mesh in the format and saves it. Resolves to true when the file
 * was handed over (written by the host, or the download started) and to false
 * when the user cancelled the save dialog; rejects with the loader's or the
 * host's error otherwise.
 */
export async function exportMesh(result: ExportSource, format: ExportFormat, kind: DesignKind = 'ball'): Promise<boolean> {
  if (!Object.prototype.hasOwnProperty.call(formats, format)) {
    throw new Error(`Cannot export as “${String(format)}”: the formats are STL and 3MF.`);
  }
  const entry = formats[format];
  const bytes = await entry.write(result);
  if (!isHosted()) {
    downloadFile(bytes, exportFileName(format, kind), entry.mediaType);
    return true;
  }
  const host = await loadHostServices();
  const path = await host.save(exportDialogOptions(format, kind));
  if (!path) return false;
  await host.writeFile(path, bytes);
  return true;
}
