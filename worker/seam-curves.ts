/**
 * Seam curves of the sport patterns and the user's custom bands, drawn on
 * the unit sphere in the ball's own frame (+Y up, +Z front, X the long
 * axis of a rugby ball). Plain points and index pairs; no kernel.
 */
import type { CustomBand } from '../web/model/markings';
import type { DesignParameters } from '../web/model/parameters';
import { preferredViewDirection } from '../web/viewport/view-direction';
import { footballNetwork, roundedKey, type SphereNetwork } from './sphere-networks';
import { crossProduct, normalizeVector, type Vec3 } from './vectors';

export type Curve = (parameter: number) => readonly number[];

/** Bands of the custom pattern that are drawn. */
export const maxSeamBands = 8;

const degrees = Math.PI / 180;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** n samples of one turn (parameter 0 to 2π), closed back to the first. */
export function sampleClosedCurve(curve: Curve, steps: number): SphereNetwork {
  const vertices: Vec3[] = [];
  const edges: [number, number][] = [];
  for (let k = 0; k < steps; k++) {
    vertices.push(normalizeVector(curve((k / steps) * 2 * Math.PI)));
    edges.push([k, (k + 1) % steps]);
  }
  return { vertices, edges };
}

/** n + 1 samples of the parameter 0 to 1, both ends included. */
export function sampleOpenCurve(curve: Curve, steps: number): SphereNetwork {
  const vertices: Vec3[] = [];
  const edges: [number, number][] = [];
  for (let k = 0; k <= steps; k++) {
    vertices.push(normalizeVector(curve(k / steps)));
    if (k > 0) edges.push([k - 1, k]);
  }
  return { vertices, edges };
}

/** The networks one after the other; nothing is fused. */
export function mergeNetworks(networks: readonly SphereNetwork[]): SphereNetwork {
  const vertices: Vec3[] = [];
  const edges: [number, number][] = [];
  for (const network of networks) {
    const offset = vertices.length;
    for (const v of network.vertices) vertices.push(v);
    for (const [a, b] of network.edges) edges.push([a + offset, b + offset]);
  }
  return { vertices, edges };
}

export function rotateAboutX(v: readonly number[], angle: number): Vec3 {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return [v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c];
}

export function rotateAboutY(v: readonly number[], angle: number): Vec3 {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return [v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c];
}

export function rotateAboutZ(v: readonly number[], angle: number): Vec3 {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return [v[0] * c - v[1] * s, v[0] * s + v[1] * c, v[2]];
}

/** One point of the four-lobed tennis-type seam; theta runs over one turn. */
export function seamCurve(theta: number, curvature: number): Vec3 {
  const m = 2 * theta;
  const r = 0.22 + 0.005 * clamp(curvature, 0, 100);
  const polar = Math.PI / 2 - (Math.PI / 2 - r) * Math.cos(m);
  const azimuth = m / 2 + r * Math.sin(2 * m);
  return [Math.sin(polar) * Math.cos(azimuth), Math.sin(polar) * Math.sin(azimuth), Math.cos(polar)];
}

/** The seam of a baseball: the tennis-type seam turned π/5 about Y. */
export function baseballCurve(theta: number, curvature: number): Vec3 {
  return rotateAboutY(seamCurve(theta, curvature), Math.PI / 5);
}

export function tennisNetwork(curvature: number): SphereNetwork {
  return sampleClosedCurve((theta) => rotateAboutY(rotateAboutX(seamCurve(theta, curvature), -0.46), Math.PI / 5), 256);
}

export function baseballNetwork(curvature: number): SphereNetwork {
  return sampleClosedCurve((theta) => baseballCurve(theta, curvature), 256);
}

/** Two great circles crossing at right angles towards the viewer, and the curved seam. */
export function basketballNetwork(curvature: number): SphereNetwork {
  const t = preferredViewDirection;
  const n = normalizeVector([t[2], 0, -t[0]]);
  const b = normalizeVector(crossProduct(t, n));
  const local = (x: number, y: number, z: number): Vec3 =>
    normalizeVector([
      n[0] * x + b[0] * y + t[0] * z,
      n[1] * x + b[1] * y + t[1] * z,
      n[2] * x + b[2] * y + t[2] * z,
    ]);
  return mergeNetworks([
    sampleClosedCurve((e) => local(Math.cos(e), 0, Math.sin(e)), 160),
    sampleClosedCurve((e) => local(0, Math.cos(e), Math.sin(e)), 160),
    sampleClosedCurve((theta) => {
      const [p, q, s] = seamCurve(theta, curvature);
      return local(q, -p, s);
    }, 256),
  ]);
}

/** One custom band: a great circle with two crests and two troughs, turned into place. */
export function customBandLoop(band: CustomBand): SphereNetwork {
  const swing = (clamp(band.curvature, 0, 100) / 100) * 0.82;
  return sampleClosedCurve((theta) => {
    const k = swing * Math.sin(2 * theta);
    const p: Vec3 = [Math.cos(k) * Math.cos(theta), Math.sin(k), Math.cos(k) * Math.sin(theta)];
    return rotateAboutY(rotateAboutX(rotateAboutZ(p, band.curveAngle * degrees), band.tilt * degrees), band.rotation * degrees);
  }, 192);
}

/** The loops of the first eight bands, in list order; none for an empty list. */
export function customBandNetwork(bands: readonly CustomBand[]): SphereNetwork | null {
  if (bands.length === 0) return null;
  return mergeNetworks(bands.slice(0, maxSeamBands).map(customBandLoop));
}

/** Two circles through the tips (±X) and the lace line over +Z. */
export function rugbyNetwork(): SphereNetwork {
  return mergeNetworks([
    sampleClosedCurve((e) => [Math.cos(e), Math.sin(e), 0], 192),
    sampleClosedCurve((e) => [Math.cos(e), 0, Math.sin(e)], 192),
    sampleOpenCurve((u) => {
      const x = -0.38 + 0.76 * u;
      return [x, 0, Math.sqrt(Math.max(0, 1 - x * x))];
    }, 64),
  ]);
}

interface CubeFace {
  normal: Vec3;
  u: Vec3;
  v: Vec3;
  splitAlongU: boolean;
}

const volleyballFaces: readonly CubeFace[] = [
  { normal: [1, 0, 0], u: [0, 1, 0], v: [0, 0, 1], splitAlongU: true },
  { normal: [-1, 0, 0], u: [0, 1, 0], v: [0, 0, -1], splitAlongU: true },
  { normal: [0, 1, 0], u: [1, 0, 0], v: [0, 0, 1], splitAlongU: false },
  { normal: [0, -1, 0], u: [1, 0, 0], v: [0, 0, -1], splitAlongU: false },
  { normal: [0, 0, 1], u: [1, 0, 0], v: [0, 1, 0], splitAlongU: true },
  { normal: [0, 0, -1], u: [-1, 0, 0], v: [0, 1, 0], splitAlongU: true },
];

/** 18 panels: three strips on each cube face, projected onto the sphere; common points shared. */
export function volleyballNetwork(): SphereNetwork {
  const vertices: Vec3[] = [];
  const edges: [number, number][] = [];
  const lookup = new Map<string, number>();
  const joined = new Set<number>();
  const vertexFor = (p: Vec3): number => {
    const key = roundedKey(p, 7);
    let index = lookup.get(key);
    if (index === undefined) {
      index = vertices.length;
      vertices.push(p);
      lookup.set(key, index);
    }
    return index;
  };
  const samples = 25;
  for (const face of volleyballFaces) {
    const at = (a: number, b: number): Vec3 =>
      normalizeVector([
        face.normal[0] + a * face.u[0] + b * face.v[0],
        face.normal[1] + a * face.u[1] + b * face.v[1],
        face.normal[2] + a * face.u[2] + b * face.v[2],
      ]);
    // Each line as a function of its running coordinate.
    const lines: ((s: number) => Vec3)[] = [
      (s) => at(-1, s),
      (s) => at(s, -1),
      (s) => at(1, s),
      (s) => at(s, 1),
    ];
    for (const fixed of [-1 / 3, 1 / 3]) lines.push(face.splitAlongU ? (s) => at(s, fixed) : (s) => at(fixed, s));
    for (const line of lines) {
      let previous = -1;
      for (let k = 0; k < samples; k++) {
        const current = vertexFor(line(-1 + (2 * k) / (samples - 1)));
        if (previous >= 0 && previous !== current) {
          const key = previous < current ? previous * 0x100000000 + current : current * 0x100000000 + previous;
          if (!joined.has(key)) {
            joined.add(key);
            edges.push([previous, current]);
          }
        }
        previous = current;
      }
    }
  }
  return { vertices, edges };
}

type SeamKeys = Pick<DesignParameters, 'seamPattern' | 'seamCurvature' | 'customBands'>;

/** The seam network of the design's pattern, or null when it has none. */
export function seamNetwork(parameters: SeamKeys): SphereNetwork | null {
  switch (parameters.seamPattern) {
    case 'custom':
      return customBandNetwork(parameters.customBands ?? []);
    case 'tennis':
      return tennisNetwork(parameters.seamCurvature);
    case 'football':
      return footballNetwork();
    case 'basketball':
      return basketballNetwork(parameters.seamCurvature);
    case 'volleyball':
      return volleyballNetwork();
    case 'baseball':
      return baseballNetwork(parameters.seamCurvature);
    case 'rugby':
      return rugbyNetwork();
    default:
      return null;
  }
}
