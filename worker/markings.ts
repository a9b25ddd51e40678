/**
 * Text and logo markings on the ball, placed one after another in list
 * order. A surface marking stands on a bevelled frame plate bent onto the
 * sphere at a longitude and latitude, its glyphs raised on the plate or cut
 * into it; a band marking follows one seam band, without a frame, raised
 * on the band or cut into it.
 *
 * The frames, the band choice and the points along a band are plain
 * arithmetic; only the `apply…` steps and `wrapOntoSphere` touch the kernel.
 */
import type { Manifold, Vec2 } from 'manifold-3d';
import { bandsInNetworkOrder, placedBandIndex } from '../web/model/built-values';
import type { DesignParameters } from '../web/model/parameters';
import { preferredViewDirection } from '../web/viewport/view-direction';
import { closedLoops, densifyArcs, splitIntoPaths } from './bands';
import { facetClearance, seatPastFacets, sphereFacetDip } from './facets';
import type { MeshKernel } from './kernel';
import {
  defaultBitmapText,
  extrudeOutline,
  lackingCharactersWarning,
  markingList,
  markingOutline,
  markingRefineLength,
  roundedRectOutline,
  type Contour,
  type MarkingToBuild,
  type OutlineRegion,
} from './marking-outlines';
import { tagMaterial, type MaterialRegistry } from './materials';
import { sphereSegments } from './quality';
import { seamNetwork } from './seam-curves';
import { chain, requireValidSolid, withSolids } from './solids';
import {
  addVectors,
  crossProduct,
  dotProduct,
  normalizeVector,
  scaleVector,
  slerpUnit,
  subtractVectors,
  type Vec3,
} from './vectors';

/** The three directions of one surface marking. */
export interface SurfaceFrame {
  /** From the ball's centre through the marking's centre. */
  normal: Vec3;
  /** The outline's x axis. */
  tangent: Vec3;
  /** The outline's y axis. */
  across: Vec3;
}

/** One seam path prepared for band markings. */
export interface BandPath {
  /** Unit points along the path, at most π/240 apart. */
  points: Vec3[];
  /** Arc angle from the first point, per point. */
  cumulativeAngles: number[];
  /** Arc angle of the whole path; a loop includes its closing segment. */
  totalAngle: number;
  /** Cumulative angle of the chosen point. */
  centerAngle: number;
  closed: boolean;
}

export interface BandCandidate {
  score: number;
  pathIndex: number;
  pointIndex: number;
}

/** A path of unit points in walk order; a closed one joins its last point to its first. */
export interface PointPath {
  points: readonly (readonly number[])[];
  closed: boolean;
}

/**
 * Largest angle from a surface marking's centre to any point of its
 * outline: a little short of the far side of the ball, where a wrapped
 * outline would start to overlap itself.
 */
export const maxWrapAngle = 0.95 * Math.PI;

/**
 * Share of a seam path's length a band marking may take: on a loop its two
 * ends never meet, on an open piece neither end reaches the piece's ends.
 */
export const maxLoopShare = 0.95;

/** Densifying step of band paths, radians. */
export const bandPathStep = Math.PI / 240;

type MarkingKeys = Pick<
  DesignParameters,
  | 'mode'
  | 'pattern'
  | 'effect'
  | 'featureHeight'
  | 'featureWidth'
  | 'wallThickness'
  | 'seamPattern'
  | 'seamOperation'
  | 'seamDepth'
  | 'seamWidth'
  | 'seamCurvature'
  | 'customBands'
  | 'quality'
>;

type ListKeys = MarkingKeys & Parameters<typeof markingList>[0];

/** How far a raised surface relief stands out of the body: `featureHeight` on solid and shell balls with a raised pattern. */
export function reliefHeight(parameters: Pick<DesignParameters, 'mode' | 'pattern' | 'effect' | 'featureHeight'>): number {
  const relief =
    parameters.pattern !== 'none' &&
    (parameters.mode === 'solid' || parameters.mode === 'shell') &&
    parameters.effect === 'raised';
  return relief ? parameters.featureHeight : 0;
}

/** How far raised seams stand out of the body: `seamDepth` outside lattice mode. */
export function seamHeight(parameters: Pick<DesignParameters, 'mode' | 'seamPattern' | 'seamOperation' | 'seamDepth'>): number {
  const raised = parameters.mode !== 'lattice' && parameters.seamPattern !== 'none' && parameters.seamOperation === 'raised';
  return raised ? parameters.seamDepth : 0;
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function angleBetween(a: readonly number[], b: readonly number[]): number {
  return Math.acos(clamp(dotProduct(a, b), -1, 1));
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** Where a surface marking sits and which way its outline runs. */
export function surfaceFrame(marking: Pick<MarkingToBuild, 'position' | 'latitude' | 'rotation'>): SurfaceFrame {
  const az = ((marking.position - 50) / 100) * 2 * Math.PI;
  const lat = (numberOr(marking.latitude, 0) * Math.PI) / 180;
  const rot = (numberOr(marking.rotation, 0) * Math.PI) / 180;
  const normal = normalizeVector([Math.cos(lat) * Math.sin(az), Math.sin(lat), Math.cos(lat) * Math.cos(az)]);
  // East does not depend on the latitude, so the frame holds at the poles too.
  const east: Vec3 = [Math.cos(az), 0, -Math.sin(az)];
  const up = normalizeVector(crossProduct(normal, east));
  const tangent = normalizeVector(addVectors(scaleVector(east, Math.cos(rot)), scaleVector(up, Math.sin(rot))));
  const across = normalizeVector(crossProduct(normal, tangent));
  return { normal, tangent, across };
}

function regionOf(outline: readonly Contour[] | OutlineRegion): OutlineRegion {
  return Array.isArray(outline) ? { contours: outline as Contour[] } : (outline as OutlineRegion);
}

function scaleRegion(region: OutlineRegion, sx: number, sy: number): OutlineRegion {
  return {
    ...region,
    contours: region.contours.map((contour) => contour.map(([x, y]): Vec2 => [x * sx, y * sy])),
  };
}

/**
 * The factor (at most 1) that keeps every point of the contours within
 * `maxWrapAngle` of the centre once they are wrapped onto a sphere of
 * radius rs.
 */
export function wrapFitScale(contours: readonly Contour[], rs: number): number {
  let reach = 0;
  for (const contour of contours) for (const [x, y] of contour) reach = Math.max(reach, Math.hypot(x, y));
  const limit = maxWrapAngle * Math.max(1, rs);
  return reach > limit ? limit / reach : 1;
}

/**
 * A prism of the outline bent onto the sphere about the marking's normal:
 * distances from the outline's centre become arc lengths on the sphere of
 * radius rs, the thickness becomes radial about the centre radius rc.
 * An outline that would reach round past the far side is scaled down to
 * fit first.
 */
export function wrapOntoSphere(
  kernel: MeshKernel,
  outline: readonly Contour[] | OutlineRegion,
  height: number,
  rs: number,
  rc: number,
  marking: Pick<MarkingToBuild, 'position' | 'latitude' | 'rotation'>,
  refineLength: number,
  topScale?: readonly [number, number],
): Manifold {
  const { normal: N, tangent: T, across: A } = surfaceFrame(marking);
  let region = regionOf(outline);
  const fit = wrapFitScale(region.contours, rs);
  if (fit < 1) region = scaleRegion(region, fit, fit);
  const arc = Math.max(1, rs);
  return chain(extrudeOutline(kernel, region, height, refineLength, topScale), (prism) =>
    requireValidSolid(
      prism.warp((v) => {
        const [x, y, z] = v;
        const d = Math.hypot(x, y);
        let dir: Vec3 = N;
        if (d > 1e-8) {
          const g = d / arc;
          const c = Math.cos(g);
          const s = Math.sin(g);
          const tx = (x / d) * s;
          const ty = (y / d) * s;
          dir = normalizeVector([
            N[0] * c + T[0] * tx + A[0] * ty,
            N[1] * c + T[1] * tx + A[1] * ty,
            N[2] * c + T[2] * tx + A[2] * ty,
          ]);
        }
        const r = rc + z;
        v[0] = dir[0] * r;
        v[1] = dir[1] * r;
        v[2] = dir[2] * r;
      }),
    ),
  );
}

/**
 * How deep the ball's outer layer is below R: the wall with its relief or
 * raised seams, or the lattice struts with raised seams. A solid ball has
 * no wall: its layer is its relief, its raised seams or its grooved cells.
 */
export function bodyDepth(parameters: MarkingKeys): number {
  if (parameters.mode === 'lattice') {
    const raisedSeams = parameters.seamPattern !== 'none' && parameters.seamOperation === 'raised';
    return parameters.featureWidth + (raisedSeams ? parameters.seamDepth : 0);
  }
  const raisedBy = Math.max(reliefHeight(parameters), seamHeight(parameters));
  if (parameters.mode !== 'solid') return parameters.wallThickness + raisedBy;
  const grooved = parameters.pattern !== 'none' && parameters.effect !== 'raised';
  return Math.max(raisedBy, grooved ? parameters.featureHeight : 0);
}

/** A prism's thickness and the radius of its middle, in millimetres. */
export interface RadialSpan {
  height: number;
  centre: number;
}

/** Sizes and radii of one surface marking at radius rs, from its outline's extents. */
export interface SurfaceMarkingLayout {
  frameWidth: number;
  frameHeight: number;
  cornerRadius: number;
  bevel: number;
  topScale: [number, number];
  plate: RadialSpan;
  /** The raised glyphs, or the cut of any other operation. */
  glyphs: RadialSpan;
  /** Under an engraving only. */
  floor: RadialSpan | null;
}

/**
 * How far a frame plate reaches below rs. Not deep, 0.4 mm under the body
 * it sits on, which raised seams or a raised relief leave below rs; deep,
 * through the ball's outer layer, and on a hollow body 0.08 past the
 * facets of its inner side. Either way at least a little past the facets
 * of the body's outside where they lie deeper (`facetDip`: the fraction of
 * a sphere's radius by which its faces fall inside it). A plate bottom
 * between an inner sphere's faces and its corners would cross every face
 * under it, a cut as costly as it is useless.
 */
export function plateEmbedding(parameters: MarkingKeys, rs: number, deep: boolean, facetDip = 0): number {
  const raisedBy = Math.max(reliefHeight(parameters), seamHeight(parameters));
  const depth = bodyDepth(parameters);
  const hollow = parameters.mode === 'shell' || parameters.mode === 'perforated';
  const innerDip = hollow ? Math.max(0, rs - depth) * facetDip : 0;
  const nominal = deep ? Math.max(0.5, depth + innerDip + 0.08) : raisedBy + 0.4;
  return Math.max(nominal, raisedBy + Math.max(0, rs - raisedBy) * facetDip + facetClearance);
}

export function surfaceMarkingLayout(
  marking: Pick<MarkingToBuild, 'framePadding' | 'frameHeight' | 'height' | 'operation'>,
  outlineWidth: number,
  outlineHeight: number,
  parameters: MarkingKeys,
  rs: number,
  deep: boolean,
  facetDip = 0,
): SurfaceMarkingLayout {
  const pad = Math.max(1, numberOr(marking.framePadding, 3));
  const frameWidth = outlineWidth + 2 * pad;
  const frameHeight = outlineHeight + 2 * pad;
  // p: glyph height or engraving depth; m: plate height above rs; C: plate depth below rs.
  const p = Math.max(0.25, marking.height);
  const m = clamp(typeof marking.frameHeight === 'number' ? marking.frameHeight : Math.max(0.9, 0.72 * marking.height), 0, 4);
  const bevel = Math.min(1.6, Math.max(0.65, 0.48 * pad), Math.max(0.65, pad - 0.7));
  const topWidth = Math.max(outlineWidth + 1.4, frameWidth - 2 * bevel);
  const topHeight = Math.max(outlineHeight + 1.4, frameHeight - 2 * bevel);
  const C = Math.max(plateEmbedding(parameters, rs, deep, facetDip), p - m + 0.45);
  const top = rs + m;
  const raised = marking.operation === 'raised';
  let floor: RadialSpan | null = null;
  if (marking.operation === 'engraved') {
    // The floor's top lies e above the bottom of the cut. Its prism is at least 0.2 thick,
    // so it grows downward into the plate, which holds 0.45 under the cut.
    const e = Math.min(0.14, 0.3 * p);
    const height = Math.max(0.2, e + 0.04);
    floor = { height, centre: top - p + e - height / 2 };
  }
  return {
    frameWidth,
    frameHeight,
    cornerRadius: Math.min(pad, 0.3 * frameHeight),
    bevel,
    topScale: [Math.min(1, topWidth / frameWidth), Math.min(1, topHeight / frameHeight)],
    plate: { height: C + m, centre: rs + (m - C) / 2 },
    glyphs: { height: p + 0.28, centre: raised ? top + (p - 0.28) / 2 : top + (0.28 - p) / 2 },
    floor,
  };
}

/**
 * Why a marking asked for is not in the ball: it cannot touch the ball
 * (`loose`), finds no band to follow, lies under another marking, or its
 * cut or relief leaves nothing of itself where it is placed.
 */
export type MarkingLoss =
  | { kind: 'loose' | 'noBand' | 'uncut' | 'unraised' }
  | { kind: 'covered'; by: Pick<MarkingToBuild, 'type' | 'text' | 'logoName' | 'id'> };

/** Told of each marking left out while it is placed, and why (`loose` when not said). */
export type LostMarkingReport = (marking: MarkingToBuild, loss?: MarkingLoss) => void;

/**
 * Told of each piece a marking places, once tagged: its frame plate, a
 * piece that draws its outline (raised glyphs, a cut), or the slab under
 * a surface engraving whose faces inside the cut make its floor.
 */
export type MarkingPieceReport = (piece: Manifold, part: MarkingPiece) => void;
export type MarkingPiece = 'frame' | 'outline' | 'floor';

/** How a warning names a marking: its text, or its logo's file name, else its id. */
export function markingName(marking: Pick<MarkingToBuild, 'type' | 'text' | 'logoName' | 'id'>): string {
  const own = marking.type === 'logo' ? marking.logoName : marking.text;
  const name = typeof own === 'string' ? own.trim() : '';
  if (name !== '') return name;
  return marking.type === 'text' ? defaultBitmapText : String(marking.id);
}

/** The sentence for a marking left out, with the reason (by default that it cannot touch the ball). */
export function lostMarkingWarning(
  marking: Pick<MarkingToBuild, 'type' | 'text' | 'logoName' | 'id'>,
  loss: MarkingLoss = { kind: 'loose' },
): string {
  const subject = `Marking "${markingName(marking)}"`;
  switch (loss.kind) {
    case 'loose':
      return `${subject} cannot touch the ball and is left out.`;
    case 'noBand':
      return `${subject} has no band to follow and is left out.`;
    case 'covered':
      return `${subject} is covered by marking "${markingName(loss.by)}" and is left out.`;
    case 'uncut':
      return `${subject} cannot be cut where it is placed and is left out.`;
    case 'unraised':
      return `${subject} cannot be raised where it is placed and is left out.`;
  }
}

/**
 * The sentence for a built text marking with characters its outline source has no glyph for (see
 * `MarkingOutline.lacking`); null for any other marking.
 */
export function lackingCharactersOfMarking(marking: MarkingToBuild): string | null {
  const outline = markingOutline(marking);
  return outline && lackingCharactersWarning(`Marking "${markingName(marking)}"`, outline);
}

/**
 * Whether the piece met the solid: joining it (or cutting it) changed the
 * volume by more than rounding. Evaluates all three solids.
 */
function pieceMeets(before: Manifold, piece: Manifold, after: Manifold, joined: boolean): boolean {
  const solidVolume = before.volume();
  const pieceVolume = Math.abs(piece.volume());
  const shared = joined ? solidVolume + pieceVolume - after.volume() : solidVolume - after.volume();
  return shared > 1e-9 * Math.abs(solidVolume) + 1e-4 * pieceVolume;
}

/**
 * Whether a frame plate can miss the ball: it can sit wholly over a hole
 * of a perforated body, a cell of a lattice, a seam groove or a grooved
 * cell. On a closed body without grooves it reaches under the body
 * everywhere, and the test (which holds up the kernel's batching of the
 * joins) is skipped.
 */
function plateMayMiss(parameters: MarkingKeys): boolean {
  const seamGrooves = parameters.seamPattern !== 'none' && parameters.seamOperation !== 'raised';
  const patternGrooves = parameters.pattern !== 'none' && parameters.effect !== 'raised';
  return parameters.mode === 'perforated' || parameters.mode === 'lattice' || seamGrooves || patternGrooves;
}

/**
 * Edge length to which a piece of a surface marking is refined before it
 * is bent onto radius rs: as long as keeps the sag of its faces (a chord
 * of length L sags L²/8r) within a quarter of the ball's own facet depth
 * at the design's quality (`facetDip`, a fraction of the radius) and
 * within the piece's own bound, and no shorter than the glyphs' length
 * (1.6 times it for the plate). The plate may sag `plateSag`; glyphs, cuts
 * and floors `glyphSag`. A plate is broad and, deep, as thick as the wall,
 * and glyphs of bitmap letters are many small blocks: refined finer than
 * the ball itself, they outweighed it.
 */
export function surfaceRefineLength(rs: number, facetDip: number, piece: 'plate' | 'glyphs'): number {
  const least = (piece === 'plate' ? 1.6 : 1) * markingRefineLength(rs);
  const sag = Math.min(piece === 'plate' ? plateSag : glyphSag, (Math.max(0, rs) * Math.max(0, facetDip)) / 4);
  return Math.max(least, Math.sqrt(8 * Math.max(0, rs) * sag));
}

/**
 * Deepest sag of a plate's faces, in millimetres: well within the 0.28 mm
 * that raised glyphs sink into the plate and an engraving starts above it.
 */
const plateSag = 0.1;

/**
 * Deepest sag of the faces of glyphs, cuts and floors, in millimetres:
 * well within the 0.06 mm by which an engraving's floor reaches below the
 * bottom of its cut, so that the cut never dips through the floor.
 */
const glyphSag = 0.02;

/** The facet depth of the design's body sphere, as a fraction of its radius. */
function bodyFacetDip(kernel: MeshKernel, parameters: Pick<DesignParameters, 'quality'>): number {
  return sphereFacetDip(kernel, sphereSegments(parameters.quality));
}

/**
 * One surface marking at radius rs: the frame plate (detail), then the
 * glyphs raised on it (marking) or cut into it (detail), and under an
 * engraving a marking-coloured floor. The solid is taken over; a marking
 * without an outline gives it back unchanged, and so does one whose plate
 * cannot touch the ball, which is then reported.
 */
export function applySurfaceMarking(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: MarkingKeys,
  marking: MarkingToBuild,
  rs: number,
  registry: MaterialRegistry,
  deep: boolean,
  lost?: LostMarkingReport,
  report?: MarkingPieceReport,
): Manifold {
  const outline = markingOutline(marking);
  if (!outline) return solid;
  const facetDip = bodyFacetDip(kernel, parameters);
  const layout = surfaceMarkingLayout(marking, outline.width, outline.height, parameters, rs, deep, facetDip);
  let frame: OutlineRegion = {
    contours: [roundedRectOutline(layout.frameWidth, layout.frameHeight, layout.cornerRadius)],
  };
  let glyphs: OutlineRegion = outline;
  // Plate and glyphs shrink together, so the glyphs stay on their plate.
  const fit = wrapFitScale(frame.contours, rs);
  if (fit < 1) {
    frame = scaleRegion(frame, fit, fit);
    glyphs = scaleRegion(outline, fit, fit);
  }
  const refine = surfaceRefineLength(rs, facetDip, 'glyphs');
  const wrap = (region: OutlineRegion, span: RadialSpan, refineLength: number, topScale?: readonly [number, number]) =>
    wrapOntoSphere(kernel, region, span.height, rs, span.centre, marking, refineLength, topScale);
  const piece = (solidPiece: Manifold, part: MarkingPiece) => {
    report?.(solidPiece, part);
    return solidPiece;
  };
  return withSolids((scope) => {
    scope.track(solid);
    const plate = scope.track(piece(tagMaterial(wrap(frame, layout.plate, surfaceRefineLength(rs, facetDip, 'plate'), layout.topScale), registry, 'detail'), 'frame'));
    const current = scope.track(solid.add(plate));
    if (plateMayMiss(parameters) && !pieceMeets(solid, plate, current, true)) {
      lost?.(marking);
      return solid;
    }
    if (marking.operation === 'raised') {
      const raised = scope.track(piece(tagMaterial(wrap(glyphs, layout.glyphs, refine), registry, 'marking'), 'outline'));
      return current.add(raised);
    }
    const cut = scope.track(piece(tagMaterial(wrap(glyphs, layout.glyphs, refine), registry, 'detail'), 'outline'));
    if (!layout.floor) return current.subtract(cut);
    // The floor is taken out of the cut rather than joined after it: a slab under the whole
    // frame, its top at the floor's height, leaves the same solid, but its walls stand clear of
    // the cut's walls, which a floor of the glyphs' own outline would meet face to face (and
    // leave slivers there). The floor's faces come from the slab and so carry its material.
    const slab = scope.track(piece(tagMaterial(wrap(frame, layout.floor, refine), registry, 'marking'), 'floor'));
    const cutter = scope.track(cut.subtract(slab));
    return current.subtract(cutter);
  });
}

function neighbours(count: number, k: number, closed: boolean): [number, number] {
  if (closed) return [(k - 1 + count) % count, (k + 1) % count];
  return [Math.max(0, k - 1), Math.min(count - 1, k + 1)];
}

/** The direction of travel at point k, without its radial part. */
function travelDirection(path: PointPath, k: number): Vec3 {
  const count = path.points.length;
  const [previous, next] = neighbours(count, k, path.closed);
  const point = path.points[k];
  const chord = subtractVectors(path.points[next], path.points[previous]);
  return normalizeVector(subtractVectors(chord, scaleVector(point, dotProduct(chord, point))));
}

/** Angle below which a loop's point counts as too close to another path. */
const crossingClearance = 0.18;

function nearestOtherPath(paths: readonly PointPath[], own: number, point: readonly number[]): number {
  let nearest = Infinity;
  paths.forEach((path, index) => {
    if (index === own) return;
    const stride = Math.max(1, Math.floor(path.points.length / 96));
    for (let k = 0; k < path.points.length; k += stride) nearest = Math.min(nearest, angleBetween(point, path.points[k]));
  });
  return nearest;
}

function bestPointOnPath(paths: readonly PointPath[], index: number, firstPass: boolean): BandCandidate | null {
  const path = paths[index];
  const count = path.points.length;
  const view = preferredViewDirection;
  let best: BandCandidate | null = null;
  for (let k = 0; k < count; k++) {
    if (!path.closed && (k < 0.18 * count || k > 0.82 * count)) continue;
    const point = path.points[k];
    if (firstPass && path.closed && paths.length > 1 && nearestOtherPath(paths, index, point) < crossingClearance) continue;
    const d = travelDirection(path, k);
    if (!d.every(Number.isFinite)) continue;
    const score = 2.4 * dotProduct(point, view) + 0.55 * Math.abs(d[0]) - 0.18 * Math.abs(d[1]) + Math.min(0.35, count / 600);
    if (best === null || score > best.score) best = { score, pathIndex: index, pointIndex: k };
  }
  return best;
}

/** The best point of every path that has one: facing the viewer, running sideways, on longer paths. */
export function bandCandidates(paths: readonly PointPath[]): BandCandidate[] {
  const candidates: BandCandidate[] = [];
  paths.forEach((_, index) => {
    const best = bestPointOnPath(paths, index, true) ?? bestPointOnPath(paths, index, false);
    if (best) candidates.push(best);
  });
  return candidates;
}

/**
 * The band a marking follows, from the candidates of densified paths:
 * basketball and custom bands count in network order (an index past the
 * end takes the last); every other pattern ranks its bands by score and
 * wraps the index round. The path is turned to run toward +X at the chosen
 * point.
 */
export function pickBandPath(
  paths: readonly PointPath[],
  seamPattern: string,
  bandIndex: number,
): BandPath | null {
  const candidates = bandCandidates(paths);
  if (candidates.length === 0) return null;
  if (!bandsInNetworkOrder(seamPattern)) {
    candidates.sort((a, b) => b.score - a.score || a.pathIndex - b.pathIndex);
  }
  const chosen = candidates[placedBandIndex(bandIndex, seamPattern, candidates.length)];
  const path = paths[chosen.pathIndex];
  let points = path.points.map((point): Vec3 => [point[0], point[1], point[2]]);
  let pointIndex = chosen.pointIndex;
  const [previous, next] = neighbours(points.length, pointIndex, path.closed);
  if (points[next][0] - points[previous][0] < 0) {
    points = points.reverse();
    pointIndex = points.length - 1 - pointIndex;
  }
  const cumulativeAngles = [0];
  for (let i = 1; i < points.length; i++) cumulativeAngles.push(cumulativeAngles[i - 1] + angleBetween(points[i - 1], points[i]));
  let totalAngle = cumulativeAngles[points.length - 1];
  if (path.closed) totalAngle += angleBetween(points[points.length - 1], points[0]);
  return { points, cumulativeAngles, totalAngle, centerAngle: cumulativeAngles[pointIndex], closed: path.closed };
}

/** The seam path a band marking with this band index follows, or null when the design has none. */
export function chooseBandPath(
  parameters: Pick<DesignParameters, 'seamPattern' | 'seamCurvature' | 'customBands'>,
  bandIndex: number,
): BandPath | null {
  const network = seamNetwork(parameters);
  if (!network) return null;
  const paths: PointPath[] = splitIntoPaths(network)
    .map((path) => ({ points: densifyArcs(path.points, path.closed, bandPathStep), closed: path.closed }))
    .filter((path) => path.points.length >= 2);
  return pickBandPath(paths, parameters.seamPattern, bandIndex);
}

/**
 * The unit normal and tangent at an arc offset (radians) from the chosen
 * point: wrapped round a loop, held at the ends of an open path.
 */
export function pointOnBand(path: BandPath, offset: number): { normal: Vec3; tangent: Vec3 } {
  const { points, cumulativeAngles: angles, totalAngle, closed } = path;
  const count = points.length;
  let a = path.centerAngle + offset;
  if (closed) {
    a = totalAngle > 0 ? ((a % totalAngle) + totalAngle) % totalAngle : 0;
  } else {
    a = clamp(a, 0, totalAngle);
  }
  // First segment whose end angle reaches a.
  let low = 1;
  let high = count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (angles[middle] >= a) high = middle;
    else low = middle + 1;
  }
  let start: Vec3;
  let end: Vec3;
  let startAngle: number;
  let endAngle: number;
  if (low < count) {
    start = points[low - 1];
    end = points[low];
    startAngle = angles[low - 1];
    endAngle = angles[low];
  } else if (closed) {
    start = points[count - 1];
    end = points[0];
    startAngle = angles[count - 1];
    endAngle = totalAngle;
  } else {
    start = end = points[count - 1];
    startAngle = endAngle = angles[count - 1];
  }
  const span = endAngle - startAngle;
  const f = span <= 1e-7 ? 0 : clamp((a - startAngle) / span, 0, 1);
  const normal = slerpUnit(start, end, f);
  const c = subtractVectors(end, start);
  const tangent = normalizeVector(subtractVectors(c, scaleVector(normal, dotProduct(c, normal))));
  return { normal, tangent };
}

/** Sizes of one band marking; lengths in millimetres, angles in radians. */
export interface BandMarkingLayout {
  /** Uniform scale that keeps a marking within its loop or open piece (1 for short markings). */
  fit: number;
  /** Extra scale of the height, flattening it to 72 % of the band width at most. */
  squeeze: number;
  /** How far the marking stands out of rb (raised) or is cut below it. */
  out: number;
  /** How far it reaches the other way. */
  inward: number;
  /** Radius of the prism's middle. */
  centre: number;
  /** Arc offset of the outline's centre from the path's chosen point; on an open piece far enough from its ends. */
  start: number;
}

/**
 * `facetDip`: the fraction of rb by which the faces of the band a marking
 * stands on or is cut into fall inside rb. A raised marking reaches past
 * them; a cut reaches at least as far, so that it still cuts where they
 * lie deepest.
 */
export function bandMarkingLayout(
  marking: Pick<MarkingToBuild, 'height' | 'operation' | 'position'>,
  outlineWidth: number,
  outlineHeight: number,
  path: Pick<BandPath, 'closed' | 'totalAngle' | 'centerAngle'>,
  parameters: Pick<DesignParameters, 'seamWidth' | 'seamDepth'>,
  rb: number,
  facetDip = 0,
): BandMarkingLayout {
  // A marking longer than its loop would run into its own start, one longer than an open
  // piece past the piece's ends, where every point beyond would be pressed onto the end
  // point: it is shrunk to a share of the path.
  const room = maxLoopShare * path.totalAngle * rb;
  const fit = outlineWidth > room ? room / outlineWidth : 1;
  const squeeze = Math.min(1, (0.72 * parameters.seamWidth) / Math.max(0.2, fit * outlineHeight));
  const d = Math.max(0.2, marking.height);
  const raised = marking.operation === 'raised';
  const out = raised ? d : seatPastFacets(Math.min(d, Math.max(0.45, parameters.seamDepth + 0.25)), rb, facetDip);
  const inward = raised ? seatPastFacets(0.48, rb, facetDip) : 0.36;
  let start: number;
  if (path.closed) {
    start = ((marking.position - 50) / 100) * path.totalAngle;
  } else {
    // On an open piece the marking's centre is moved in from the ends as far as needed to
    // keep the whole marking within the share of the piece.
    const half = (fit * outlineWidth) / 2 / Math.max(1e-9, rb);
    const margin = ((1 - maxLoopShare) / 2) * path.totalAngle;
    const low = margin + half;
    const high = path.totalAngle - margin - half;
    const centre = (marking.position / 100) * path.totalAngle;
    start = (low <= high ? clamp(centre, low, high) : path.totalAngle / 2) - path.centerAngle;
  }
  return {
    fit,
    squeeze,
    out,
    inward,
    centre: raised ? rb + (out - inward) / 2 : rb + (inward - out) / 2,
    start,
  };
}

/**
 * The facet depth of the seam bands' faces at their radii, as a fraction
 * of the radius: a network with junctions or ends is clipped by the
 * kernel's faceted spheres, a network of loops is built as rings whose
 * faces lie on their radii.
 */
export function seamFacetDip(kernel: MeshKernel, parameters: MarkingKeys): number {
  const network = seamNetwork(parameters);
  if (!network || closedLoops(network)) return 0;
  return sphereFacetDip(kernel, sphereSegments(parameters.quality));
}

/**
 * One band marking at the band radius rb: raised on the band (marking) or
 * cut into it (detail), its length along the band and its height squeezed
 * to the band's width. The solid is taken over; without an outline it is
 * given back unchanged, and so it is without a band to follow or when the
 * marking cannot touch the ball, which is then reported.
 */
export function applyBandMarking(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: MarkingKeys,
  marking: MarkingToBuild,
  rb: number,
  registry: MaterialRegistry,
  lost?: LostMarkingReport,
  report?: MarkingPieceReport,
): Manifold {
  const outline = markingOutline(marking);
  if (!outline) return solid;
  const path = chooseBandPath(parameters, marking.bandIndex);
  if (!path) {
    lost?.(marking, { kind: 'noBand' });
    return solid;
  }
  // Added bands (raised seams, lattice seams) end in faceted tops; grooves are cut to flat floors.
  const added = parameters.mode === 'lattice' || parameters.seamOperation === 'raised';
  const facetDip = added ? seamFacetDip(kernel, parameters) : 0;
  const layout = bandMarkingLayout(marking, outline.width, outline.height, path, parameters, rb, facetDip);
  const { out, inward, centre: rc, start } = layout;
  const raised = marking.operation === 'raised';
  const region = scaleRegion(outline, layout.fit, layout.fit * layout.squeeze);
  const arc = rb;
  return withSolids((scope) => {
    scope.track(solid);
    const prism = extrudeOutline(kernel, region, out + inward, markingRefineLength(rb));
    const placed = chain(prism, (flat) =>
      requireValidSolid(
        flat.warp((v) => {
          const [x, y, z] = v;
          const { normal, tangent } = pointOnBand(path, start + x / arc);
          const side = normalizeVector(crossProduct(normal, tangent));
          const g = y / arc;
          const c = Math.cos(g);
          const s = Math.sin(g);
          const dir = normalizeVector([
            normal[0] * c + side[0] * s,
            normal[1] * c + side[1] * s,
            normal[2] * c + side[2] * s,
          ]);
          const r = rc + z;
          v[0] = dir[0] * r;
          v[1] = dir[1] * r;
          v[2] = dir[2] * r;
        }),
      ),
    );
    const piece = scope.track(tagMaterial(placed, registry, raised ? 'marking' : 'detail'));
    report?.(piece, 'outline');
    const result = scope.track(raised ? solid.add(piece) : solid.subtract(piece));
    if (!pieceMeets(solid, piece, result, raised)) {
      lost?.(marking);
      return solid;
    }
    return result;
  });
}

/** A box of kernel coordinates, as the kernel gives a solid's bounds. */
interface Box {
  min: readonly number[];
  max: readonly number[];
}

/**
 * What the pipeline learns of the markings it places and asks of them on
 * a second pass: whose each piece is, by the run identifier it was tagged
 * with, so that a piece that comes loose later can be named; which of
 * them draw each marking's outline, and where each marking's pieces lie,
 * so that a marking missing from the finished mesh can be told apart and
 * named; and the ids of markings to leave out.
 */
export interface MarkingLedger {
  owners: Map<number, MarkingToBuild>;
  outlines: Map<MarkingToBuild, MarkingOutlinePieces>;
  skip: ReadonlySet<string>;
}

/** What one marking placed: the run identifiers of its pieces, their surfaces, and where they lie. */
interface MarkingOutlinePieces {
  /** The pieces that draw the outline, floors included. */
  ids: number[];
  /** Surface area (mm²) of the pieces that draw the outline, floors aside. */
  area: number;
  frameIds: number[];
  frameArea: number;
  /** The boxes of the pieces that draw the outline. */
  boxes: Box[];
  /** The boxes of all its pieces, frame plates included. */
  reach: Box[];
}

export function markingLedger(skip: ReadonlySet<string> = new Set()): MarkingLedger {
  return { owners: new Map(), outlines: new Map(), skip };
}

function notePiece(ledger: MarkingLedger, marking: MarkingToBuild, piece: Manifold, part: MarkingPiece): void {
  const id = piece.originalID();
  ledger.owners.set(id, marking);
  const box = piece.boundingBox();
  let pieces = ledger.outlines.get(marking);
  if (!pieces) ledger.outlines.set(marking, (pieces = { ids: [], area: 0, frameIds: [], frameArea: 0, boxes: [], reach: [] }));
  pieces.reach.push(box);
  if (part === 'frame') {
    pieces.frameIds.push(id);
    pieces.frameArea += piece.surfaceArea();
    return;
  }
  pieces.ids.push(id);
  if (part === 'floor') return;
  pieces.boxes.push(box);
  pieces.area += piece.surfaceArea();
}

/**
 * Share of the surface of a marking's outline pieces that must show in
 * the finished mesh for the marking to count as there. Wholly in view, a
 * relief shows its top and most of its sides, a cut its sides and floor:
 * about half of its pieces' surface. Below a twentieth of it, what shows
 * is slivers where the marking grazes what covers it.
 */
const shownShare = 0.05;

function boxOverlap(a: Box, b: Box): number {
  let volume = 1;
  for (let k = 0; k < 3; k++) volume *= Math.max(0, Math.min(a.max[k], b.max[k]) - Math.max(a.min[k], b.min[k]));
  return volume;
}

function shownArea(ids: readonly number[], meshed: ReadonlyMap<number, number>): number {
  return ids.reduce((sum, id) => sum + (meshed.get(id) ?? 0), 0);
}

/**
 * The placed markings that a finished mesh does not show, with the reason
 * for each: those of whose outline pieces less than `shownShare` of the
 * surface is left in the mesh (`meshed`: the run identifiers it has
 * triangles of, with their area). Such a marking is covered by another
 * one whose pieces reach over its outline and show (the one reaching over
 * it most): a marking in view, a frame plate in view, or another marking
 * hidden in the same spot with which it shows as one (two cuts into one
 * band share their faces; the later one counts as shown, the earlier as
 * covered by it). With no such marking there, its cut or relief left
 * nothing of itself where it is placed: a cut wholly inside the body,
 * closed off and filled, or in the air; a relief inside the struts or
 * bands it stands among.
 */
export function missingMarkings(
  ledger: MarkingLedger,
  placed: readonly MarkingToBuild[],
  meshed: ReadonlyMap<number, number>,
): { marking: MarkingToBuild; loss: MarkingLoss }[] {
  const entries = placed.flatMap((marking) => {
    const pieces = ledger.outlines.get(marking);
    return pieces && pieces.ids.length > 0 ? [{ marking, pieces, shown: shownArea(pieces.ids, meshed) }] : [];
  });
  const hidden = new Set(entries.filter((entry) => entry.shown < shownShare * entry.pieces.area));
  type Entry = (typeof entries)[number];
  const showTogether = (a: Entry, b: Entry) => a.shown + b.shown >= shownShare * (a.pieces.area + b.pieces.area);
  const result: { marking: MarkingToBuild; loss: MarkingLoss }[] = [];
  for (const entry of hidden) {
    const overlap = (other: Entry) =>
      Math.max(0, ...entry.pieces.boxes.flatMap((mine) => other.pieces.reach.map((box) => boxOverlap(mine, box))));
    const cover = entries
      .filter((other) => other !== entry && overlap(other) > 0)
      .sort((a, b) => overlap(b) - overlap(a))
      .find(
        (other) =>
          !hidden.has(other) ||
          (other.pieces.frameArea > 0 && shownArea(other.pieces.frameIds, meshed) >= shownShare * other.pieces.frameArea) ||
          showTogether(entry, other),
      );
    // Of two hidden ones that show as one, the later one is shown.
    if (cover && hidden.has(cover) && showTogether(entry, cover) && placed.indexOf(cover.marking) < placed.indexOf(entry.marking)) continue;
    const loss: MarkingLoss = cover
      ? { kind: 'covered', by: cover.marking }
      : { kind: entry.marking.operation === 'raised' ? 'unraised' : 'uncut' };
    result.push({ marking: entry.marking, loss });
  }
  return result;
}

function applyEach(
  solid: Manifold,
  markings: readonly MarkingToBuild[],
  ledger: MarkingLedger | undefined,
  place: (current: Manifold, marking: MarkingToBuild, report?: MarkingPieceReport) => Manifold,
): Manifold {
  let current = solid;
  for (const marking of markings) {
    if (ledger?.skip.has(String(marking.id))) continue;
    current = place(current, marking, ledger && ((piece, part) => notePiece(ledger, marking, piece, part)));
  }
  return current;
}

/** Markings of a ball without seams: every one on the surface at the radius. */
export function applyMarkingsWithoutSeams(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: ListKeys,
  radius: number,
  registry: MaterialRegistry,
  lost?: LostMarkingReport,
  ledger?: MarkingLedger,
): Manifold {
  const deep = parameters.mode === 'perforated' || parameters.pattern !== 'none';
  return applyEach(solid, markingList(parameters), ledger, (current, marking, report) =>
    applySurfaceMarking(kernel, current, parameters, marking, radius, registry, deep, lost, report),
  );
}

/** Markings of a lattice without seams: every one on the surface, its plate reaching through the struts. */
export function applyLatticeMarkings(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: ListKeys,
  radius: number,
  registry: MaterialRegistry,
  lost?: LostMarkingReport,
  ledger?: MarkingLedger,
): Manifold {
  return applyEach(solid, markingList(parameters), ledger, (current, marking, report) =>
    applySurfaceMarking(kernel, current, parameters, marking, radius, registry, true, lost, report),
  );
}

/**
 * Markings of a ball with seams: those placed on the surface at the
 * surface radius, every other one on a seam band at the band radius.
 */
export function applyMarkingsWithSeams(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: ListKeys,
  bandRadius: number,
  surfaceRadius: number,
  registry: MaterialRegistry,
  lost?: LostMarkingReport,
  ledger?: MarkingLedger,
): Manifold {
  const deep = parameters.mode === 'lattice' || parameters.mode === 'perforated' || parameters.pattern !== 'none';
  return applyEach(solid, markingList(parameters), ledger, (current, marking, report) =>
    marking.placement === 'surface'
      ? applySurfaceMarking(kernel, current, parameters, marking, surfaceRadius, registry, deep, lost, report)
      : applyBandMarking(kernel, current, parameters, marking, bandRadius, registry, lost, report),
  );
}
