/**
 * The values a build takes from the record where the geometry holds a
 * stored number within what it can build. The worker builds with these and
 * the panels show them, so a figure on screen is always that of the mesh.
 */
import type { DesignParameters } from './parameters';

/** The geodesic subdivision cells and networks are built with: the stored frequency rounded, from 1 to 8. */
export function builtCellFrequency(cellFrequency: number): number {
  return Math.min(8, Math.max(1, Math.round(cellFrequency)));
}

/**
 * The dot, spike or hole density the centres are laid out with: the stored
 * one held between 1 and 3. Past 3 the count grows fourfold per step and a
 * build would never finish.
 */
export function builtDensity(density: number): number {
  return Math.min(3, Math.max(1, density));
}

/** The least ring the keychain loop keeps either side of its hole, in millimetres. */
export const keychainRingWall = 0.8;

/**
 * Outer and hole radius of the keychain ring: the loop at least 6 mm across,
 * the hole at least 2.5 mm and leaving 0.8 mm of ring either side.
 */
export function keychainRingRadii(outerDiameter: number, holeDiameter: number): { outer: number; hole: number } {
  const outer = Math.max(3, outerDiameter / 2);
  return { outer, hole: Math.max(1.25, Math.min(outer - keychainRingWall, holeDiameter / 2)) };
}

/**
 * The farthest out a record places the keychain loop: 0.32 of the stored
 * ring width, at least 0.2 mm. Stored records are held to it and the
 * offset slider ends there.
 */
export function keychainOffsetMax(outerDiameter: number, holeDiameter: number): number {
  return Math.max(0.2, 0.32 * ((outerDiameter - holeDiameter) / 2));
}

/**
 * The band a band marking is placed on, as an index into the design's
 * `bandCount` bands in the order the pattern counts them: basketball and
 * custom bands in network order, where an index past the end takes the
 * last band; every other pattern's bands ranked, the index wrapping round.
 * The stored index is taken to the nearest whole number, halves upward and
 * never below 0 (0 when it is not a number). −1 when there are no bands.
 */
export function placedBandIndex(bandIndex: number, seamPattern: string, bandCount: number): number {
  if (bandCount <= 0) return -1;
  const k = Math.max(0, Number.isFinite(bandIndex) ? Math.floor(bandIndex + 0.5) : 0);
  return bandsInNetworkOrder(seamPattern) ? Math.min(k, bandCount - 1) : k % bandCount;
}

/**
 * Whether a pattern's bands count in network order (basketball: the two
 * circles, then the curved seam; custom: one loop per band, in list order)
 * rather than ranked by how well they face the viewer.
 */
export function bandsInNetworkOrder(seamPattern: string): boolean {
  return seamPattern === 'basketball' || seamPattern === 'custom';
}

/** Floor the stand keeps below its socket, in millimetres. */
export const socketFloor = 1.2;

/**
 * The socket depth the base can hold: no deeper than the base height less
 * the floor (at least 1 mm) and than the ball's radius, so the socket never
 * cuts through the bottom.
 */
export function standSocketDepth(
  parameters: Pick<DesignParameters, 'standSocketDepth' | 'standHeight' | 'standBallDiameter'>,
): number {
  return Math.min(
    parameters.standSocketDepth,
    Math.max(1, parameters.standHeight - socketFloor),
    parameters.standBallDiameter / 2,
  );
}

/** Largest label width, as a share of the base size. */
export const labelWidthShare = 0.82;

const octagonFaceShare = Math.tan(Math.PI / 8);

/**
 * The widest label the base carries: 0.82 of the base size, and on an
 * octagon 0.82 of its front face, so that the label stays on that face.
 */
export function standLabelWidthLimit(parameters: Pick<DesignParameters, 'standBaseShape' | 'standBaseSize'>): number {
  const n = parameters.standBaseSize;
  return parameters.standBaseShape === 'octagon' ? labelWidthShare * n * octagonFaceShare : labelWidthShare * n;
}

/** The size the stand's label is built at: the stored size within the widest label its front carries. */
export function standLabelSize(parameters: Pick<DesignParameters, 'standTextSize' | 'standBaseShape' | 'standBaseSize'>): number {
  return Math.min(parameters.standTextSize, standLabelWidthLimit(parameters));
}
