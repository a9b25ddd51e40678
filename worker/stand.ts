/**
 * The display stand: a base with a spherical socket for the ball and an
 * optional text label on its front. Built with Z up, the bottom on z = 0
 * and the front toward −Y, then turned so that Y is up and the label faces
 * +Z, as the preview shows it; the export turns it back.
 */
import type { Manifold, Mat4 } from 'manifold-3d';
import { standLabelSize, standSocketDepth } from '../web/model/built-values';
import type { DesignParameters } from '../web/model/parameters';
import type { MeshKernel } from './kernel';
import { extrudeOutline, lackingCharactersWarning, markingOutline, type MarkingOutline, type OutlineSource } from './marking-outlines';
import { cylinderFacetDip, seatPastFacets } from './facets';
import { tagMaterial, type MaterialRegistry } from './materials';
import { sphereSegments } from './quality';
import { chain, placeAlong, requireValidSolid, subtractSolid, withSolids } from './solids';

type BaseKeys = Pick<DesignParameters, 'standBaseShape' | 'standBaseSize' | 'standHeight' | 'quality'>;

type LabelKeys = BaseKeys &
  Pick<
    DesignParameters,
    'standText' | 'standTextVectorData' | 'standTextFont' | 'standTextOperation' | 'standTextSize' | 'standTextDepth'
  >;

type StandKeys = LabelKeys &
  Pick<DesignParameters, 'standBallDiameter' | 'standClearance' | 'standSocketDepth'>;

/** The sentence for a socket whose opening would take the whole top face of the base. */
export const socketTooWideMessage =
  'The socket takes the whole top of the base. Try a larger base, a smaller ball or a shallower socket.';

/** Least width of the top face left between the socket's rim and the base's corners, in mm. */
export const leastSocketRim = 1;

/**
 * Radius of the socket's opening in the top face: where the socket sphere
 * (the ball's radius plus clearance) meets the top, the socket's depth
 * below it.
 */
export function socketOpeningRadius(
  parameters: Pick<DesignParameters, 'standBallDiameter' | 'standClearance' | 'standSocketDepth' | 'standHeight'>,
): number {
  const rs = parameters.standBallDiameter / 2 + parameters.standClearance;
  const depth = standSocketDepth(parameters);
  return Math.sqrt(Math.max(0, depth * (2 * rs - depth)));
}

/** Distance of the top face's farthest corner from the axis: the circle's radius, a square's half diagonal, an octagon's circumradius. */
function topCornerRadius(parameters: Pick<DesignParameters, 'standBaseShape' | 'standBaseSize'>): number {
  const n = parameters.standBaseSize;
  if (parameters.standBaseShape === 'square') return n / Math.SQRT2;
  if (parameters.standBaseShape === 'octagon') return n / (2 * Math.cos(Math.PI / 8));
  return n / 2;
}

/**
 * Whether the socket leaves the stand its height and its label. A socket
 * wider than the top (a ball far larger than the base) cuts the whole top
 * away, and the stand comes out lower than asked; one that opens past the
 * front face dips lowest at the face's middle, and there it must stay
 * above the label's top (`labelTop`, in the Z-up build, when there is a
 * label), or it cuts the label away or leaves a raised one floating. Such
 * stands are refused with a sentence that names what to change; a square
 * or octagon whose corners still stand full height round a wide socket,
 * above the label, is built.
 */
export function socketLeavesStand(parameters: StandKeys, labelTop: number | null): boolean {
  if (socketOpeningRadius(parameters) > topCornerRadius(parameters) - leastSocketRim) return false;
  if (labelTop === null) return true;
  const rs = parameters.standBallDiameter / 2 + parameters.standClearance;
  const r0 = parameters.standBaseSize / 2;
  if (rs <= r0) return true;
  const dip = parameters.standHeight + rs - standSocketDepth(parameters) - Math.sqrt(rs * rs - r0 * r0);
  return dip >= labelTop;
}

/** How far a label reaches into the base it stands on or is cut into. */
export const labelEmbedding = 0.32;

/** The label's centre line, as a share of the base height. */
export const labelCentreShare = 0.43;

/**
 * How far the label reaches out of the base's front (`out`) and into it
 * (`inward`), in millimetres: raised, `standTextDepth` out and 0.32 in;
 * cut, `standTextDepth` in and 0.32 out. A round base is a prism of the
 * quality's segments whose flats lie inside its radius (a 320 mm base at
 * draft by half a millimetre): there a raised label is seated past the
 * flats and a cut reaches at least as deep. Square and octagon fronts are
 * flat.
 */
export function standLabelSpan(
  parameters: BaseKeys & Pick<DesignParameters, 'standTextDepth' | 'standTextOperation'>,
): { out: number; inward: number } {
  const shape = parameters.standBaseShape;
  const flats = shape === 'square' || shape === 'octagon' ? 0 : cylinderFacetDip(sphereSegments(parameters.quality));
  const r0 = parameters.standBaseSize / 2;
  const dd = parameters.standTextDepth;
  if (parameters.standTextOperation === 'raised') return { out: dd, inward: seatPastFacets(labelEmbedding, r0, flats) };
  return { out: labelEmbedding, inward: flats > 0 ? seatPastFacets(dd, r0, flats) : dd };
}

/** The record the label's outline is made from. */
export function standLabelRecord(parameters: LabelKeys): OutlineSource & Record<string, unknown> {
  return {
    id: 'stand-label',
    type: 'text',
    operation: parameters.standTextOperation,
    text: parameters.standText,
    logoMask: '',
    vectorData: parameters.standTextVectorData,
    logoName: '',
    font: parameters.standTextFont,
    size: standLabelSize(parameters),
    height: parameters.standTextDepth,
    bandIndex: 0,
    position: 50,
  };
}

/** The label's outline; null when the text is blank or has no outline, and the stand has no label. */
function standLabelOutline(parameters: LabelKeys): MarkingOutline | null {
  if (typeof parameters.standText !== 'string' || parameters.standText.trim() === '') return null;
  return markingOutline(standLabelRecord(parameters));
}

/** The sentence for a label with characters its outline source has no glyph for; null otherwise. */
export function standLabelWarning(parameters: LabelKeys): string | null {
  const outline = standLabelOutline(parameters);
  return outline && lackingCharactersWarning(`Label "${String(parameters.standText).trim()}"`, outline);
}

/** The base, standing on z = 0 with its top face at z = height. */
export function buildStandBase(kernel: MeshKernel, parameters: BaseKeys): Manifold {
  const n = parameters.standBaseSize;
  const h = parameters.standHeight;
  const lift = (solid: Manifold) => solid.translate([0, 0, h / 2]);
  if (parameters.standBaseShape === 'square') {
    return chain(kernel.Manifold.cube([n, n, h], true), lift);
  }
  if (parameters.standBaseShape === 'octagon') {
    // Corners at 22.5° + k·45°: the flats face ±X and ±Y at n/2.
    const circumradius = n / (2 * Math.cos(Math.PI / 8));
    return chain(
      kernel.Manifold.cylinder(h, circumradius, circumradius, 8, true),
      (solid) => solid.rotate([0, 0, 22.5]),
      lift,
    );
  }
  const radius = n / 2;
  return chain(kernel.Manifold.cylinder(h, radius, radius, sphereSegments(parameters.quality), true), lift);
}

/**
 * The label in place on the base's front, or null when the text is blank
 * or has no outline. Raised labels stand `standTextDepth` out of the front
 * and reach 0.32 into it, cut labels the other way round (both further
 * past the flats of a coarse round base). A raised label taller than the
 * base is cut off at its bottom and top faces, so the stand still rests on
 * its base and the label stays on the front.
 */
export function buildStandLabel(kernel: MeshKernel, parameters: LabelKeys): Manifold | null {
  const outline = standLabelOutline(parameters);
  if (!outline) return null;
  const n = parameters.standBaseSize;
  const h = parameters.standHeight;
  const raised = parameters.standTextOperation === 'raised';
  const { out, inward } = standLabelSpan(parameters);
  const prism = extrudeOutline(kernel, outline, out + inward, Math.max(0.45, n / 120));
  const zc = labelCentreShare * h;
  const r0 = n / 2;
  const shape = parameters.standBaseShape;
  let label: Manifold;
  if (shape === 'square' || shape === 'octagon') {
    const placement = placeAlong([0, -1, 0], [0, -(r0 + (out - inward) / 2), zc]);
    label = chain(prism, (solid) => solid.transform(placement));
  } else {
    // Round side: the label's length becomes arc length at r0, centred on −Y.
    const rm = r0 + (out - inward) / 2;
    const arc = Math.max(1, r0);
    label = chain(prism, (solid) =>
      requireValidSolid(
        solid.warp((v) => {
          const theta = v[0] / arc;
          const r = rm + v[2];
          const y = v[1];
          v[0] = Math.sin(theta) * r;
          v[1] = -Math.cos(theta) * r;
          v[2] = zc + y;
        }),
      ),
    );
  }
  if (!raised) return label;
  const { min, max } = label.boundingBox();
  if (min[2] >= 0 && max[2] <= h) return label;
  return chain(label, (solid) => withSolids((scope) => solid.intersect(scope.track(baseHeightSlab(kernel, solid, h)))));
}

/** A box round the solid from z = 0 to z = h. */
function baseHeightSlab(kernel: MeshKernel, solid: Manifold, h: number): Manifold {
  const { min, max } = solid.boundingBox();
  const margin = 1;
  const size: [number, number, number] = [max[0] - min[0] + 2 * margin, max[1] - min[1] + 2 * margin, h];
  return chain(kernel.Manifold.cube(size, false), (box) => box.translate([min[0] - margin, min[1] - margin, 0]));
}

/** Z up to Y up: (x, y, z) becomes (x, z, −y). */
const turnToPreview: Mat4 = [1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1];

/**
 * The finished stand, Y up with its label facing +Z; a new solid owned by
 * the caller. A socket that takes the stand's height or its label is refused.
 */
export function buildStand(kernel: MeshKernel, parameters: StandKeys, registry: MaterialRegistry): Manifold {
  return withSolids((scope) => {
    const built = buildStandLabel(kernel, parameters);
    const label = built && scope.track(built);
    if (!socketLeavesStand(parameters, label ? label.boundingBox().max[2] : null)) throw new Error(socketTooWideMessage);
    const h = parameters.standHeight;
    const base = scope.track(tagMaterial(buildStandBase(kernel, parameters), registry, 'body'));
    // The socket is not tagged: its faces take the body colour.
    const rs = parameters.standBallDiameter / 2 + parameters.standClearance;
    const depth = standSocketDepth(parameters);
    const socket = chain(kernel.Manifold.sphere(rs, sphereSegments(parameters.quality)), (solid) =>
      solid.translate([0, 0, h + rs - depth]),
    );
    let stand = scope.track(subtractSolid(scope.keep(base), socket));
    if (label) {
      const tagged = scope.track(tagMaterial(scope.keep(label), registry, 'marking'));
      stand = scope.track(parameters.standTextOperation === 'raised' ? stand.add(tagged) : stand.subtract(tagged));
    }
    return stand.transform(turnToPreview);
  });
}
