// A chosen logo file turned into the three logo fields of a marking: SVG files become outline
// data, every other image a monochrome mask.
import { rasterizeLogo, svgToVectorData } from '../outlines';
import type { Marking } from '../model/markings';

export type LogoFields = Pick<Marking, 'vectorData' | 'logoMask' | 'logoName'>;

/** The media types the file chooser offers. */
export const logoFileAccept = 'image/png,image/jpeg,image/webp,image/svg+xml';

/** An SVG by its media type or by a name ending in ".svg" in any letter case. */
export function isSvgFile(file: Pick<File, 'type' | 'name'>): boolean {
  return file.type === 'image/svg+xml' || file.name.toLowerCase().endsWith('.svg');
}

/** The logo fields of a file; rejects with the outline or mask builder's sentence. */
export async function prepareLogoFile(file: File): Promise<LogoFields> {
  if (isSvgFile(file)) {
    const vectorData = await svgToVectorData(file);
    return { vectorData, logoMask: '', logoName: file.name };
  }
  const prepared = await rasterizeLogo(file);
  return { vectorData: '', logoMask: prepared.mask, logoName: prepared.name };
}

/** The text of a failure: its message, or the thrown value's text when it carries none. */
export function failureText(failure: unknown): string {
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return String(failure);
}
