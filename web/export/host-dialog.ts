/** The host's dialog service: the native save dialog. Loaded only inside the desktop host. */
import { invokeHost } from './host-bridge';
import type { ExportDialogOptions } from './export-mesh';

/** Opens the save dialog; the chosen path, or null when the user cancels. */
export async function save(options: ExportDialogOptions): Promise<string | null> {
  const answer = await invokeHost('plugin:dialog|save', { options });
  return typeof answer === 'string' ? answer : null;
}
