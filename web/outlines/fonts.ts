// The three outline fonts of text markings and the stand label. The build emits each WOFF file as a
// hashed asset and the page serves it from its own origin; the fonts never draw the interface.
import interUrl from '@fontsource/inter/files/inter-latin-600-normal.woff?url';
import nunitoUrl from '@fontsource/nunito/files/nunito-latin-700-normal.woff?url';
import spaceMonoUrl from '@fontsource/space-mono/files/space-mono-latin-700-normal.woff?url';
import { outlineFonts, type OutlineFont } from '../model/markings';

export type { OutlineFont };

export interface MarkingFont {
  key: OutlineFont;
  /** Label in the font controls. */
  label: string;
  /** Family and weight of the file. */
  family: string;
  weight: number;
  /** Request path of the WOFF file on the page's origin. */
  url: string;
  unitsPerEm: number;
}

export const markingFonts: Readonly<Record<OutlineFont, MarkingFont>> = {
  modern: { key: 'modern', label: 'Modern', family: 'Inter', weight: 600, url: interUrl, unitsPerEm: 2048 },
  rounded: { key: 'rounded', label: 'Rounded', family: 'Nunito', weight: 700, url: nunitoUrl, unitsPerEm: 1000 },
  technical: {
    key: 'technical',
    label: 'Technical',
    family: 'Space Mono',
    weight: 700,
    url: spaceMonoUrl,
    unitsPerEm: 1000,
  },
};

export const outlineFontKeys: readonly OutlineFont[] = outlineFonts;
