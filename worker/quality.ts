/**
 * Tessellation levels by the design's `quality` word, and the segment
 * counts derived from them.
 */

export interface QualitySettings {
  sphereSegments: number;
  strutSegments: number;
  holeSegments: number;
  loopCornerSteps: number;
}

const rows: Record<'draft' | 'standard' | 'fine', Omit<QualitySettings, 'loopCornerSteps'>> = {
  draft: { sphereSegments: 40, strutSegments: 12, holeSegments: 24 },
  standard: { sphereSegments: 72, strutSegments: 20, holeSegments: 48 },
  fine: { sphereSegments: 112, strutSegments: 28, holeSegments: 72 },
};

function rowFor(quality: string) {
  // A word outside the three (an odd stored record) builds at standard density.
  return Object.hasOwn(rows, quality) ? rows[quality as keyof typeof rows] : rows.standard;
}

export function sphereSegments(quality: string): number {
  return rowFor(quality).sphereSegments;
}

export function strutSegments(quality: string): number {
  return rowFor(quality).strutSegments;
}

export function holeSegments(quality: string): number {
  return rowFor(quality).holeSegments;
}

/** Corner steps of the keychain ring profile: 10 fine, 7 standard, 4 for any other word. */
export function loopCornerSteps(quality: string): number {
  if (quality === 'fine') return 10;
  if (quality === 'standard') return 7;
  return 4;
}

export function qualitySettings(quality: string): QualitySettings {
  return { ...rowFor(quality), loopCornerSteps: loopCornerSteps(quality) };
}

/** Segments around a rounded band tube, from the sphere segments S of its network. */
export function tubeSegments(sphereSegmentCount: number): number {
  return Math.max(8, Math.round(sphereSegmentCount / 4));
}

/** Segments of the caps at the nodes of flat bands. */
export function nodeCapSegments(sphereSegmentCount: number): number {
  return Math.max(16, Math.round(sphereSegmentCount / 2));
}

/** Angular step, in radians, used to densify flat band paths. */
export function flatBandStep(sphereSegmentCount: number): number {
  return Math.PI / Math.max(48, sphereSegmentCount);
}

/** Segments of rugby lace struts, from the strut segments T. */
export function laceStrutSegments(strutSegmentCount: number): number {
  return Math.max(8, strutSegmentCount);
}
