/**
 * The ball's final shape and size, and the keychain loop attached after
 * it in true millimetres, so the loop's size does not follow the scaling.
 */
import type { Manifold, Mat4, Vec2 } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import type { MeshKernel } from './kernel';
import { tagMaterial, type MaterialRegistry } from './materials';
import { loopCornerSteps, strutSegments } from './quality';
import { chain, withSolids } from './solids';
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
 * Stretches a rugby ball along X, centres the bounding box on the origin
 * and scales uniformly so that the largest extent equals `diameter`. The
 * solid is taken over.
 */
export function shapeToDiameter(solid: Manifold, parameters: ShapeKeys): ShapedBall {
  const rugby = parameters.shape === 'rugby';
  const stretched = rugby ? chain(solid, (s) => s.scale([parameters.rugbyAspectRatio, 1, 1])) : solid;
  const { min, max } = stretched.boundingBox();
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
 * The solid with a keychain ring added at the pole, sunk partly into the
 * ball, or the solid unchanged when the loop is not enabled. The solid is
 * taken over; the ring is tagged as body material.
 */
export function addKeychainLoop(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: LoopKeys,
  registry: MaterialRegistry,
  center: readonly number[],
  keychainPole: readonly number[],
): Manifold {
  if (parameters.keychainEnabled !== true) return solid;
  const ro = Math.max(3, parameters.keychainOuterDiameter / 2);
  const rh = Math.max(1.25, Math.min(ro - 0.8, parameters.keychainHoleDiameter / 2));
  const t = ro - rh;
  const profile = ringProfile((ro + rh) / 2, t, parameters.keychainRoundness, loopCornerSteps(parameters.quality));
  const out = normalizeVector(subtractVectors(keychainPole, center));
  const h = Math.min(0.32 * t, Math.max(-0.8 * ro, parameters.keychainSurfaceOffset));
  const g = addVectors(keychainPole, scaleVector(out, ro - 0.42 * t + h));
  // Without a direction there is nothing to turn about.
  const placement = turnAboutAndMove(out, vectorLength(out) > 0 ? parameters.keychainRotation : 0, g);
  return withSolids((scope) => {
    scope.track(solid);
    const section = scope.track(new kernel.CrossSection([profile], 'EvenOdd'));
    const ring = chain(section.revolve(strutSegments(parameters.quality)), (s) => s.transform(placement));
    const tagged = scope.track(tagMaterial(ring, registry, 'body'));
    return solid.add(tagged);
  });
}
