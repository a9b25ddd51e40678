/**
 * The ball's final shape and size, and the keychain loop attached after
 * it in true millimetres, so the loop's size does not follow the scaling.
 */
import type { Manifold, Mat4, Vec2 } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import { noGeometryMessage, separatedPiecesMessage } from './finish';
import type { MeshKernel } from './kernel';
import { tagMaterial, type MaterialRegistry } from './materials';
import { loopCornerSteps, strutSegments } from './quality';
import { chain, keepParts, largestPart, release, withSolids } from './solids';
import { addVectors, normalizeVector, scaleVector, subtractVectors, vectorLength, type Vec3 } from './vectors';

export interface ShapedBall {
  /** The shaped solid, owned by the receiver. */
  solid: Manifold;
  /** Where the construction origin lies after shaping. */
  center: Vec3;
  /** Where the keychain loop attaches: the top of a round ball, the +X end of a rugby ball. */
  keychainPole: Vec3;
}

type ShapeKeys = Pick<DesignParameters, 'shape' | 'rugbyAspectRatio' | 'diameter'>;

/**
 * How far the outermost point of a ball may lie inside its construction
 * sphere, in mm, and still count as lying on it: the facets of the lattice
 * nodes and of the kernel's spheres stay within it; grooves or holes that
 * took the whole outer surface away do not.
 */
export function outerSurfaceTolerance(radius: number): number {
  return Math.max(0.25, 0.01 * radius);
}

/** Distance of the farthest vertex from the construction centre; the solid is not released. */
export function outerRadius(solid: Manifold): number {
  const { vertProperties: p, numProp: k } = solid.getMesh();
  let far = 0;
  for (let i = 0; i + 2 < p.length; i += k) far = Math.max(far, Math.hypot(p[i], p[i + 1], p[i + 2]));
  return far;
}

/**
 * Stretches a rugby ball along X, centres the ball's box on the origin and
 * scales uniformly so that its largest extent equals `diameter`. The box
 * is that of the ball's outer surface, the construction sphere of radius
 * R = `diameter`/2 (stretched with the ball), together with everything
 * that stands out of it: grooves or holes over the sphere's axis points
 * leave the ball its size instead of setting the box by their floors.
 * A ball built smaller than R (raised seams of a custom pattern without
 * bands, say) is scaled up by its own outer surface.
 *
 * The solid is taken over. An empty solid has no box to centre: it fails
 * with the sentence for settings that leave nothing to print.
 * `droppedReach` is how far out the pieces reached that were dropped
 * before shaping: when they held the outer surface (grooves that cut it
 * into islands) and what is left lies well inside R, the ball cannot be
 * its asked size without blowing its core up; it fails with the
 * separate-pieces sentence, which names the controls that give it back.
 */
export function shapeToDiameter(solid: Manifold, parameters: ShapeKeys, droppedReach = 0): ShapedBall {
  if (solid.isEmpty()) {
    release(solid);
    throw new Error(noGeometryMessage);
  }
  const R = parameters.diameter / 2;
  const outer = Math.min(R, outerRadius(solid));
  const least = R - outerSurfaceTolerance(R);
  if (droppedReach >= least && outer < least) {
    release(solid);
    throw new Error(separatedPiecesMessage);
  }
  const rugby = parameters.shape === 'rugby';
  const stretch: Vec3 = [rugby ? parameters.rugbyAspectRatio : 1, 1, 1];
  const stretched = rugby ? chain(solid, (s) => s.scale(stretch)) : solid;
  const box = stretched.boundingBox();
  const min = [0, 1, 2].map((k) => Math.min(box.min[k], -outer * stretch[k]));
  const max = [0, 1, 2].map((k) => Math.max(box.max[k], outer * stretch[k]));
  const c: Vec3 = [0, 1, 2].map((k) => (min[k] + max[k]) / 2) as Vec3;
  const extent = Math.max(max[0] - min[0], max[1] - min[1], max[2] - min[2]);
  const s = extent > 0 ? parameters.diameter / extent : 1;
  const steps: ((solid: Manifold) => Manifold)[] = [(m) => m.translate([-c[0], -c[1], -c[2]])];
  if (s !== 1) steps.push((m) => m.scale(s));
  const shaped = chain(stretched, ...steps);
  const center = scaleVector(c, -s);
  const keychainPole: Vec3 = rugby
    ? [(max[0] - c[0]) * s, -c[1] * s, -c[2] * s]
    : addVectors(center, [0, (s * parameters.diameter) / 2, 0]);
  return { solid: shaped, center, keychainPole };
}

/**
 * The ring's cross-section: a square of the side centred at (cx, 0), its
 * corners rounded by the roundness percent of half the side, each corner
 * arc in the given steps; counter-clockwise.
 */
export function ringProfile(cx: number, side: number, roundness: number, steps: number): Vec2[] {
  const half = side / 2;
  const a = half * Math.min(1, Math.max(0, roundness / 100));
  if (a <= 0.02) {
    return [
      [cx - half, -half],
      [cx + half, -half],
      [cx + half, half],
      [cx - half, half],
    ];
  }
  const arcs: [number, number, number][] = [
    [cx + half - a, half - a, 0],
    [cx - half + a, half - a, 90],
    [cx - half + a, -half + a, 180],
    [cx + half - a, -half + a, 270],
  ];
  const points: Vec2[] = [];
  for (const [x, y, start] of arcs) {
    for (let k = 0; k <= steps; k++) {
      const angle = ((start + (k * 90) / steps) * Math.PI) / 180;
      points.push([x + a * Math.cos(angle), y + a * Math.sin(angle)]);
    }
  }
  return points;
}

/** Rotation by the angle (degrees, right-hand rule) about a unit axis, as a column-major affine transform moved to the point. */
function turnAboutAndMove(axis: Vec3, degrees: number, point: Vec3): Mat4 {
  const angle = (degrees * Math.PI) / 180;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const t = 1 - cos;
  const [x, y, z] = axis;
  return [
    t * x * x + cos, t * x * y + sin * z, t * x * z - sin * y, 0,
    t * x * y - sin * z, t * y * y + cos, t * y * z + sin * x, 0,
    t * x * z + sin * y, t * y * z - sin * x, t * z * z + cos, 0,
    point[0], point[1], point[2], 1,
  ];
}

type LoopKeys = Pick<
  DesignParameters,
  | 'keychainEnabled'
  | 'keychainOuterDiameter'
  | 'keychainHoleDiameter'
  | 'keychainSurfaceOffset'
  | 'keychainRoundness'
  | 'keychainRotation'
  | 'quality'
>;

/**
 * Least depth, as a share of the ring width, to which a ring that had to
 * be lowered onto the ball sinks into it: what the offset's upper clamp
 * leaves embedded at the pole.
 */
const leastEmbedding = 0.1;

/** Overlaps at or below this volume (mm³) do not join the ring to the ball. */
const contactVolume = 1e-6;

/**
 * The solid with a keychain ring added at the pole, sunk partly into the
 * ball, or the solid unchanged when the loop is not enabled. The solid is
 * taken over; the ring is tagged as body material.
 *
 * The pole lies on the sphere of radius R. Where the ball's surface under
 * it lies lower (a raised relief with no feature under the pole, say), the
 * ring would float clear of the ball and be lost when the mesh is
 * finished; such a ring is lowered along the outward direction until it
 * sinks `leastEmbedding` of its width into the ball. A ring that touches
 * the ball where it is placed stays there. A ring with nothing of the
 * ball beneath it (over a hole that reaches through, or off a shell) is
 * left out, and `lost` is told with no identifiers. So is a ring that
 * adds nothing to the ball, lying wholly inside what stands over the pole
 * (a marking's plate, say): `lost` is then told the run identifiers of
 * the solid's faces about the ring. A pocket the ring closes against the
 * ball is filled.
 */
export function addKeychainLoop(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: LoopKeys,
  registry: MaterialRegistry,
  center: readonly number[],
  keychainPole: readonly number[],
  lost?: (covering: readonly number[]) => void,
): Manifold {
  if (parameters.keychainEnabled !== true) return solid;
  const ro = Math.max(3, parameters.keychainOuterDiameter / 2);
  const rh = Math.max(1.25, Math.min(ro - 0.8, parameters.keychainHoleDiameter / 2));
  const t = ro - rh;
  const profile = ringProfile((ro + rh) / 2, t, parameters.keychainRoundness, loopCornerSteps(parameters.quality));
  const out = normalizeVector(subtractVectors(keychainPole, center));
  const h = Math.min(0.32 * t, Math.max(-0.8 * ro, parameters.keychainSurfaceOffset));
  const g = addVectors(keychainPole, scaleVector(out, ro - 0.42 * t + h));
  // Without a direction there is nothing to turn about, nor a way down.
  const outward = vectorLength(out) > 0;
  const rotation = outward ? parameters.keychainRotation : 0;
  return withSolids((scope) => {
    scope.track(solid);
    const section = scope.track(new kernel.CrossSection([profile], 'EvenOdd'));
    const ring = scope.track(section.revolve(strutSegments(parameters.quality)));
    const placed = scope.track(ring.transform(turnAboutAndMove(out, rotation, g)));
    const reach = vectorLength(subtractVectors(g, center));
    const drop = outward ? dropOntoSolid(kernel, placed, solid, out, reach, leastEmbedding * t) : 0;
    // A ring with nothing beneath it would float off the ball: it is left out and reported.
    if (drop === null) {
      lost?.([]);
      return solid;
    }
    const lowered = drop > 0 ? placed.translate(scaleVector(out, -drop)) : scope.keep(placed);
    const tagged = scope.track(tagMaterial(lowered, registry, 'body'));
    const joined = solid.add(tagged);
    if (joined.volume() - solid.volume() > contactVolume) {
      // A pocket the ring closes against the ball (over a dimple or a groove) is filled, as the
      // pockets of the ball itself were before; the ball's own hollow about its centre stays.
      const hollow: [number, number, number] = [center[0], center[1], center[2]];
      return keepParts(joined, (_, volumes) => {
        const largest = largestPart(volumes);
        return largest === null ? null : [largest];
      }, { join: true, hollowAround: hollow }).solid;
    }
    scope.track(joined);
    lost?.(runsAbout(kernel, solid, tagged));
    return solid;
  });
}

/** The run identifiers of the solid's faces within the box about the piece. Neither solid is released. */
function runsAbout(kernel: MeshKernel, solid: Manifold, piece: Manifold): number[] {
  return withSolids((scope) => {
    const { min, max } = piece.boundingBox();
    const size = [0, 1, 2].map((k) => max[k] - min[k] + 0.02) as Vec3;
    const cube = scope.track(kernel.Manifold.cube(size));
    const box = scope.track(cube.translate([min[0] - 0.01, min[1] - 0.01, min[2] - 0.01]));
    const near = scope.track(solid.intersect(box));
    return [...near.getMesh().runOriginalID];
  });
}

/**
 * How far the ring must move against `out` to sink `embedding` into the
 * solid: 0 when it already overlaps the solid, null when nothing lies
 * beneath it within `reach`. Neither solid is released.
 */
function dropOntoSolid(
  kernel: MeshKernel,
  ring: Manifold,
  solid: Manifold,
  out: Vec3,
  reach: number,
  embedding: number,
): number | null {
  return withSolids((scope) => {
    // Only the part of the solid the ring can meet on its way down: under
    // the ring's box, swept down by the reach.
    const { min, max } = ring.boundingBox();
    const corners: Vec3[] = [];
    for (const x of [min[0] - 0.01, max[0] + 0.01])
      for (const y of [min[1] - 0.01, max[1] + 0.01])
        for (const z of [min[2] - 0.01, max[2] + 0.01]) corners.push([x, y, z], addVectors([x, y, z], scaleVector(out, -reach)));
    const column = scope.track(kernel.Manifold.hull(corners));
    const below = scope.track(solid.intersect(column));
    if (below.isEmpty()) return null;
    const touches = (drop: number) =>
      withSolids((probe) => {
        const moved = drop > 0 ? probe.track(ring.translate(scaleVector(out, -drop))) : ring;
        return probe.track(moved.intersect(below)).volume() > contactVolume;
      });
    if (touches(0)) return 0;
    // Step down until the ring meets the solid, then halve the last step.
    // Stepping starts where the ring's lowest point comes level with the
    // top of what lies beneath and ends where its top passes the bottom
    // of it; the step is shorter than any wall the ring could pass through.
    const [ringLow, ringHigh] = spanAlong(ring, out);
    const [belowLow, belowHigh] = spanAlong(below, out);
    const step = 0.5;
    const last = Math.min(reach, ringHigh - belowLow);
    let clear = Math.max(0, ringLow - belowHigh);
    let met = -1;
    for (let drop = clear + step; drop < last + step; drop += step) {
      const at = Math.min(drop, last);
      if (touches(at)) {
        met = at;
        break;
      }
      clear = at;
    }
    if (met < 0) return null;
    while (met - clear > 1e-3) {
      const middle = (clear + met) / 2;
      if (touches(middle)) met = middle;
      else clear = middle;
    }
    return met + embedding;
  });
}

/** The range a solid's bounding box covers along the unit direction. */
function spanAlong(solid: Manifold, direction: Vec3): [number, number] {
  const { min, max } = solid.boundingBox();
  let low = Infinity;
  let high = -Infinity;
  for (const x of [min[0], max[0]])
    for (const y of [min[1], max[1]])
      for (const z of [min[2], max[2]]) {
        const along = x * direction[0] + y * direction[1] + z * direction[2];
        low = Math.min(low, along);
        high = Math.max(high, along);
      }
  return [low, high];
}
