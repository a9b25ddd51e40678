/**
 * Band solids along sphere networks, and the seams of a design: a strip of
 * a given width that follows every curve of a network between two radii
 * around the ball's centre, added to the ball as a raised rib (with
 * baseball stitches or rugby laces on top) or cut into it as a groove.
 */
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import { sphereFacetDip } from './facets';
import type { MeshKernel } from './kernel';
import { buildLatticeStruts, uniteByRegion, type Piece } from './lattice';
import { tagMaterial, type MaterialRegistry } from './materials';
import { flatBandStep, laceStrutSegments, nodeCapSegments, sphereSegments, strutSegments, tubeSegments } from './quality';
import { ribCellShell } from './rib-cells';
import { buildLaidOutRingBand, ringBandLayout } from './ring-band-sections';
import { ribNetworkMesh } from './rib-mesh';
import { baseballCurve, seamNetwork } from './seam-curves';
import type { SphereNetwork } from './sphere-networks';
import { chain, placeAlong, release, slerpUnit, solidFromMesh, strutBetween, subtractSolid, unionAll, withSolids } from './solids';
import { crossProduct, dotProduct, normalizeVector, scaleVector, subtractVectors, type Vec3 } from './vectors';

/** One path of a network cut at its junctions and ends. */
export interface NetworkPath {
  /** Unit points in walk order; a loop does not repeat its first point. */
  points: Vec3[];
  closed: boolean;
}

function adjacency(network: SphereNetwork): number[][] {
  const lists: number[][] = network.vertices.map(() => []);
  for (const [a, b] of network.edges) {
    lists[a].push(b);
    lists[b].push(a);
  }
  return lists;
}

/** The next vertex of a walk through a vertex of degree 2. */
function nextAlong(list: readonly number[], previous: number | undefined): number {
  return list[0] === previous ? list[1] : list[0];
}

/** The network's loops, when every vertex has degree 2 and every loop has 3 points or more; else null. */
export function closedLoops(network: SphereNetwork): Vec3[][] | null {
  const lists = adjacency(network);
  if (lists.some((list) => list.length !== 2)) return null;
  const visited = new Array<boolean>(lists.length).fill(false);
  const loops: Vec3[][] = [];
  for (let start = 0; start < lists.length; start++) {
    if (visited[start]) continue;
    const loop: Vec3[] = [];
    let previous: number | undefined;
    let current = start;
    do {
      if (visited[current] && current !== start) return null;
      visited[current] = true;
      loop.push(network.vertices[current]);
      const next = nextAlong(lists[current], previous);
      previous = current;
      current = next;
    } while (current !== start);
    if (loop.length < 3) return null;
    loops.push(loop);
  }
  return loops;
}

/**
 * A band along a closed loop: flat, a rectangular ring from ri to ro, or
 * rounded, a dome of full height on its centre line falling to a tenth of
 * the height at its edges.
 */
export function buildRingBand(
  kernel: MeshKernel,
  loop: readonly Vec3[],
  ri: number,
  ro: number,
  width: number,
  rounded: boolean,
): Manifold {
  const c = width / Math.max(1, ri + ro);
  return buildLaidOutRingBand(kernel, ringBandLayout(loop, c, rounded), ri, ro);
}

/** The network cut at every vertex whose degree is not 2: open paths first, then the loops left over. */
export function splitIntoPaths(network: SphereNetwork): NetworkPath[] {
  const lists = adjacency(network);
  const visited = new Set<number>();
  const key = (a: number, b: number) => (a < b ? a * 0x100000000 + b : b * 0x100000000 + a);
  const walk = (from: number, to: number): number[] => {
    const path = [from];
    visited.add(key(from, to));
    let previous = from;
    let current = to;
    for (;;) {
      path.push(current);
      if (lists[current].length !== 2) break;
      const next = nextAlong(lists[current], previous);
      if (visited.has(key(current, next))) break;
      visited.add(key(current, next));
      previous = current;
      current = next;
      if (current === from) {
        path.push(from);
        break;
      }
    }
    return path;
  };
  const toPoints = (indices: number[]) => indices.map((i) => network.vertices[i]);
  const paths: NetworkPath[] = [];
  lists.forEach((list, vertex) => {
    if (list.length === 2) return;
    for (const next of list) {
      if (visited.has(key(vertex, next))) continue;
      paths.push({ points: toPoints(walk(vertex, next)), closed: false });
    }
  });
  for (const [a, b] of network.edges) {
    if (visited.has(key(a, b))) continue;
    const path = walk(a, b);
    const closed = path.length > 1 && path[path.length - 1] === a;
    if (closed) path.pop();
    paths.push({ points: toPoints(path), closed });
  }
  return paths;
}

/** The points with great-circle steps of at most `step` radians between them. */
export function densifyArcs(points: readonly Vec3[], closed: boolean, step: number): Vec3[] {
  const result: Vec3[] = [];
  const count = points.length;
  const segments = closed ? count : count - 1;
  for (let k = 0; k < segments; k++) {
    const a = points[k];
    const b = points[(k + 1) % count];
    const angle = Math.acos(Math.min(1, Math.max(-1, dotProduct(a, b))));
    const pieces = Math.max(1, Math.ceil(angle / step));
    for (let t = 0; t < pieces; t++) result.push(slerpUnit(a, b, t / pieces));
  }
  if (!closed && count > 0) result.push(normalizeVector(points[count - 1]));
  return result;
}

/** A flat band of full height along an open path, closed by flat end caps. */
export function buildOpenBand(
  kernel: MeshKernel,
  points: readonly Vec3[],
  ri: number,
  ro: number,
  width: number,
  step: number,
): Manifold {
  const x = densifyArcs(points, false, step);
  const m = x.length - 1;
  const c = width / Math.max(1, ri + ro);
  const positions = new Float32Array(x.length * 4 * 3);
  for (let i = 0; i <= m; i++) {
    const p = normalizeVector(x[i]);
    let t = subtractVectors(x[Math.min(m, i + 1)], x[Math.max(0, i - 1)]);
    t = normalizeVector(subtractVectors(t, scaleVector(p, dotProduct(t, p))));
    const d = normalizeVector(crossProduct(p, t));
    for (const [slot, sigma] of [
      [0, -1],
      [2, 1],
    ]) {
      const q = normalizeVector([p[0] + sigma * c * d[0], p[1] + sigma * c * d[1], p[2] + sigma * c * d[2]]);
      positions.set([q[0] * ro, q[1] * ro, q[2] * ro, q[0] * ri, q[1] * ri, q[2] * ri], (4 * i + slot) * 3);
    }
  }
  const O = (i: number, sigma: number) => 4 * i + (sigma < 0 ? 0 : 2);
  const I = (i: number, sigma: number) => O(i, sigma) + 1;
  const triangles: number[] = [];
  for (let i = 0; i < m; i++) {
    const k = i + 1;
    const [OA, OB, OC, OD] = [O(i, -1), O(i, 1), O(k, -1), O(k, 1)];
    const [IA, IB, IC, ID] = [I(i, -1), I(i, 1), I(k, -1), I(k, 1)];
    triangles.push(OA, OC, OD, OA, OD, OB);
    triangles.push(IA, IB, ID, IA, ID, IC);
    triangles.push(OA, IA, IC, OA, IC, OC);
    triangles.push(OB, OD, ID, OB, ID, IB);
  }
  triangles.push(O(0, -1), O(0, 1), I(0, 1), O(0, -1), I(0, 1), I(0, -1));
  triangles.push(O(m, -1), I(m, -1), I(m, 1), O(m, -1), I(m, 1), O(m, 1));
  return solidFromMesh(kernel, { vertProperties: positions, triVerts: new Uint32Array(triangles) });
}

/** Keeps the part of the solid between the spheres of radius ri and ro. */
function clipToShell(kernel: MeshKernel, solid: Manifold, ri: number, ro: number, segments: number): Manifold {
  return chain(
    solid,
    (s) => withSolids((scope) => s.intersect(scope.track(kernel.Manifold.sphere(ro, segments)))),
    (s) => withSolids((scope) => s.subtract(scope.track(kernel.Manifold.sphere(ri, segments)))),
  );
}

/**
 * How a flat network with junctions is assembled. `mesh` (the default)
 * builds a network whose every vertex is a junction of single-edge paths
 * as one solid mesh of junction fans and band strips, cut by the outer
 * clipping sphere (see rib-mesh.ts), and falls back to `pieces` for any
 * other network; `pieces` unites one band per path and one cap per
 * junction or end and clips the union by both spheres.
 */
export type FlatNetworkConstruction = 'mesh' | 'pieces';

/**
 * A band of width w along every curve of the network between the radii
 * (floored at 0.1 and 0.2 above the inner radius): ring bands for a network
 * of loops; otherwise tubes (rounded) or flat bands with caps at the
 * junctions and ends, clipped to the two radii.
 */
export function buildBandNetwork(
  kernel: MeshKernel,
  network: SphereNetwork,
  inner: number,
  outer: number,
  width: number,
  sphereSegmentCount: number,
  rounded = false,
  construction: FlatNetworkConstruction = 'mesh',
): Manifold {
  const ri = Math.max(0.1, inner);
  const ro = Math.max(ri + 0.2, outer);
  const loops = closedLoops(network);
  if (loops) {
    return withSolids((scope) => {
      const bands = loops.map((loop) => scope.track(buildRingBand(kernel, loop, ri, ro, width, rounded)));
      for (const band of bands) scope.keep(band);
      return unionAll(kernel, bands);
    });
  }
  if (rounded) {
    const struts = buildLatticeStruts(kernel, network, (ri + ro) / 2, width / 2, tubeSegments(sphereSegmentCount));
    return clipToShell(kernel, struts, ri, ro, sphereSegmentCount);
  }
  const step = flatBandStep(sphereSegmentCount);
  const direct =
    construction === 'mesh'
      ? (ribNetworkMesh(kernel, network, ri, ro, width, sphereSegmentCount, step) ??
        ribCellShell(kernel, network, ri, ro, width, sphereSegmentCount, step))
      : null;
  if (direct) return direct;
  const united = withSolids((scope) => {
    const pieces: Piece[] = [];
    for (const path of splitIntoPaths(network)) {
      const band = path.closed
        ? buildRingBand(kernel, densifyArcs(path.points, true, step), ri, ro, width, false)
        : buildOpenBand(kernel, path.points, ri, ro, width, step);
      pieces.push({ solid: scope.track(band), at: path.points[path.points.length >> 1] });
    }
    const degree = new Array<number>(network.vertices.length).fill(0);
    for (const [a, b] of network.edges) {
      degree[a]++;
      degree[b]++;
    }
    const capSegments = nodeCapSegments(sphereSegmentCount);
    const middle = (ri + ro) / 2;
    network.vertices.forEach((vertex, index) => {
      if (degree[index] === 2) return;
      const placement = placeAlong(vertex, scaleVector(normalizeVector(vertex), middle));
      const cap = chain(kernel.Manifold.cylinder(ro - ri + 0.5, 0.56 * width, 0.56 * width, capSegments, true), (s) =>
        s.transform(placement),
      );
      pieces.push({ solid: scope.track(cap), at: vertex });
    });
    for (const piece of pieces) scope.keep(piece.solid);
    return uniteByRegion(kernel, pieces);
  });
  return clipToShell(kernel, united, ri, ro, sphereSegmentCount);
}

export type SeamKeys = Pick<
  DesignParameters,
  | 'seamPattern'
  | 'seamOperation'
  | 'seamProfile'
  | 'seamWidth'
  | 'seamDepth'
  | 'seamCurvature'
  | 'customBands'
  | 'featureWidth'
  | 'wallThickness'
  | 'quality'
  | 'baseballStitchDensity'
  | 'baseballStitchThickness'
>;

/** How much wall a groove leaves at least over the inner surface of a hollow body (mm). */
export const grooveFloorWall = 0.4;

/**
 * How far below the inner radius a flat network built as one rib mesh may
 * reach, besides its bands' chords, as a share of the band's height. The
 * mesh sinks its junction bottoms no deeper than the inner clipping
 * sphere's facets at their corners (see rib-junctions.ts), which the facet
 * depth already bounds; the flat junction faces between sunk corners may
 * lie a little lower, and this margin keeps a groove's floor clear of them.
 */
const junctionMeshSag = 0.02;

/**
 * The largest angle between consecutive samples along either side of a
 * ring band of side offset c, where the samples of a curving loop lie
 * farthest apart.
 */
function ringBandSideStep(loops: readonly (readonly Vec3[])[], c: number): number {
  let largest = 0;
  for (const loop of loops) {
    const n = loop.length;
    const side = (i: number, sigma: number): Vec3 => {
      const p = normalizeVector(loop[i]);
      const d = normalizeVector(crossProduct(p, normalizeVector(subtractVectors(loop[(i + 1) % n], loop[(i + n - 1) % n]))));
      return normalizeVector([p[0] + sigma * c * d[0], p[1] + sigma * c * d[1], p[2] + sigma * c * d[2]]);
    };
    for (const sigma of [-1, 0, 1]) {
      let previous = side(n - 1, sigma);
      for (let i = 0; i < n; i++) {
        const current = side(i, sigma);
        largest = Math.max(largest, Math.acos(Math.min(1, Math.max(-1, dotProduct(previous, current)))));
        previous = current;
      }
    }
  }
  return largest;
}

/**
 * The groove band's lowest point, for a band whose nominal inner radius
 * is ri, as a lower bound. A ring band is unclipped: its bottom faces are
 * chords across the band (in 8 steps when rounded) and along it between
 * samples, which lie deeper than ri at their middle, a wide flat groove
 * by about w²/8ri. A band along a network with junctions or ends is cut
 * by the kernel's faceted sphere of radius ri, whose faces lie up to
 * `facetDip` of ri inside it, or, flat, may be built as one mesh whose
 * bottom faces sag a little.
 */
function grooveBottom(
  loops: Vec3[][] | null,
  ri: number,
  ro: number,
  width: number,
  rounded: boolean,
  facetDip: number,
  segments: number,
): number {
  const c = width / Math.max(1, ri + ro);
  if (loops) return ri * Math.cos(Math.hypot(c / (rounded ? 8 : 1), ringBandSideStep(loops, c) / 2));
  const clipped = ri * (1 - facetDip);
  if (rounded) return clipped;
  return Math.min(clipped, ri - junctionMeshSag * (ro - ri), ri * Math.cos(Math.hypot(c, flatBandStep(segments) / 2)));
}

/**
 * How far the top of a groove band stays at least above the body's
 * surface. A flat band's top is a chord across it too: over a wide band
 * it would dip into the body, and the body above it would be left as a
 * loose ridge along the middle of the groove.
 */
const grooveTopClearance = 0.1;

/**
 * How far below the top a rounded groove along a network with junctions
 * may start, in band widths: just short of the tube's diameter, so that
 * its crown stands a little past the top and its bottom is cut flat.
 */
const tubeReach = 0.98;

/** How far a tube along a network with junctions or ends reaches at least into the body or the struts. */
const tubeSeat = 0.25;

/** The lowest top point of a flat groove band (outer radius ro), as a lower bound. */
function grooveTop(loops: Vec3[][] | null, ri: number, ro: number, width: number, segments: number): number {
  const c = width / Math.max(1, ri + ro);
  const step = loops ? ringBandSideStep(loops, c) : flatBandStep(segments);
  return ro * Math.cos(Math.hypot(c, step / 2));
}

/** The least x at or above `start` for which the rising f(x) reaches `least`. */
function raiseUntil(f: (x: number) => number, start: number, least: number): number {
  if (f(start) >= least) return start;
  let low = start;
  let high = Math.max(start, least);
  while (f(high) < least) high += Math.max(0.1, high - low);
  for (let k = 0; k < 40; k++) {
    const middle = (low + high) / 2;
    if (f(middle) < least) low = middle;
    else high = middle;
  }
  return high;
}

/** The network a groove or a lattice inset follows, and the body a groove is cut into. */
export interface GrooveShape {
  /** The seam network the groove follows. */
  network: SphereNetwork;
  /** How far the kernel's clipping spheres fall inside their radius between vertices, as a share of it. */
  facetDip: number;
  /** Radius of a hollow body's inner surface; absent for a solid body. */
  innerRadius?: number;
}

/**
 * Where the seam band of a design lies, and whether it is added (raised,
 * or any lattice seam) or cut in.
 *
 * Given the network (`groove`), a groove keeps clear of the body: a flat
 * band's top stays above the body's surface, and in a hollow body its
 * lowest point, the middle of a wide flat groove's chords included, stays
 * `grooveFloorWall` above the inner surface; the groove is made shallower
 * where it would reach deeper. A rounded band along a network with
 * junctions or ends is a tube as wide as the band around its middle
 * radius; where the band is taller than that, a groove keeps the tube's
 * crown at the top, and a raised tube or a lattice inset keeps reaching
 * into the body or among the struts. A lattice band lies at least as high as the struts' centre
 * line, so an inset deeper than half a strut still crosses every strut it
 * meets instead of running beneath them.
 */
export function seamBandRadii(
  parameters: SeamKeys,
  baseRadius: number,
  ballRadius: number,
  lattice: boolean,
  groove?: GrooveShape,
): { inner: number; outer: number; added: boolean } {
  const raised = parameters.seamOperation === 'raised';
  if (lattice || raised) {
    const top = raised ? ballRadius : Math.max(ballRadius - parameters.seamDepth, baseRadius);
    const depth = lattice
      ? Math.max(1.35 * parameters.featureWidth, parameters.seamDepth + 0.8)
      : Math.max(0.72 * parameters.wallThickness, 0.55);
    let bottom = Math.min(baseRadius - depth, top - Math.max(0.65, parameters.seamDepth + 0.35));
    // An inset tube along a network with junctions or ends keeps its crown at the top, down among
    // the struts, rather than around a middle radius that may lie beneath them.
    const tube = groove !== undefined && parameters.seamProfile === 'rounded' && !closedLoops(groove.network);
    const half = parameters.seamWidth / 2;
    if (tube && lattice && !raised) {
      // An inset tube reaches at least as far among the struts as it reaches into a body, its
      // crown no higher than the top, instead of running beneath them around the middle radius.
      const crown = Math.min(top, Math.max((bottom + top) / 2 + half, baseRadius - parameters.featureWidth / 2 + tubeSeat));
      bottom = Math.max(bottom, 2 * (crown - half) - top);
    }
    // A raised tube on a body stands no higher than reaches down into it: over a band taller
    // than it is wide, the tube around the middle radius would float clear of the body.
    const seated = baseRadius - tubeSeat + half;
    if (tube && !lattice && (bottom + top) / 2 > seated) bottom = 2 * seated - top;
    return { inner: bottom, outer: top, added: true };
  }
  let outer = baseRadius + 0.45;
  let inner = Math.max(0.1, baseRadius - parameters.seamDepth);
  if (groove) {
    const segments = sphereSegments(parameters.quality);
    const loops = closedLoops(groove.network);
    const rounded = parameters.seamProfile === 'rounded';
    const width = parameters.seamWidth;
    // A rounded band falls towards its edges on purpose: only a flat top is held up.
    if (!rounded) outer = raiseUntil((ro) => grooveTop(loops, inner, ro, width, segments), outer, baseRadius + grooveTopClearance);
    // Rounded, with junctions or ends, the groove is a tube of the band's width around the middle
    // radius: deeper than it is wide it would run buried under the surface as a tunnel. Its crown
    // is kept at the top instead, a groove as deep as the tube allows.
    if (rounded && !loops) inner = Math.max(inner, outer - tubeReach * width);
    const innerRadius = groove.innerRadius;
    if (innerRadius !== undefined) {
      const bottom = (ri: number) => grooveBottom(loops, ri, Math.max(ri + 0.2, outer), width, rounded, groove.facetDip, segments);
      inner = raiseUntil(bottom, inner, innerRadius + grooveFloorWall);
    }
  }
  return { inner, outer, added: false };
}

function grooveShape(
  kernel: MeshKernel,
  parameters: Pick<DesignParameters, 'quality'>,
  network: SphereNetwork,
  hollowInner: number | undefined,
): GrooveShape {
  return { network, facetDip: sphereFacetDip(kernel, sphereSegments(parameters.quality)), innerRadius: hollowInner };
}

/**
 * The floor of the design's groove into a body of the base radius: where
 * band markings on grooved seams sit. `hollowInner` as for `applySeams`.
 * Null when the design cuts no groove.
 */
export function grooveFloor(kernel: MeshKernel, parameters: SeamKeys, baseRadius: number, ballRadius: number, hollowInner?: number): number | null {
  if (parameters.seamOperation === 'raised') return null;
  const network = seamNetwork(parameters);
  if (!network) return null;
  return seamBandRadii(parameters, baseRadius, ballRadius, false, grooveShape(kernel, parameters, network, hollowInner)).inner;
}

/**
 * The lowest radius reached by the raised seam band the design adds to a
 * body of the base radius; null when it adds none. A rounded band along a
 * network with junctions or ends is a tube around its middle radius.
 */
export function raisedSeamReach(parameters: SeamKeys, baseRadius: number, ballRadius: number): number | null {
  if (parameters.seamOperation !== 'raised') return null;
  const network = seamNetwork(parameters);
  if (!network) return null;
  const { inner, outer } = seamBandRadii(parameters, baseRadius, ballRadius, false, { network, facetDip: 0 });
  const ri = Math.max(0.1, inner);
  const ro = Math.max(ri + 0.2, outer);
  if (parameters.seamProfile === 'rounded' && !closedLoops(network)) return Math.max(ri, (ri + ro) / 2 - parameters.seamWidth / 2);
  return ri;
}

/**
 * The design's seams applied to the ball: the band added as a raised rib
 * (with stitches or laces) or, outside lattice mode, cut in as a groove;
 * tagged as detail. Takes the solid over; returns it untouched when the
 * design has no seam curves. `hollowInner`, the radius of a hollow body's
 * inner surface, keeps a groove from cutting through its wall.
 */
export function applySeams(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: SeamKeys,
  baseRadius: number,
  ballRadius: number,
  registry: MaterialRegistry,
  lattice = false,
  hollowInner?: number,
): Manifold {
  const network = seamNetwork(parameters);
  if (!network) return solid;
  const segments = sphereSegments(parameters.quality);
  const rounded = parameters.seamProfile === 'rounded';
  const raised = parameters.seamOperation === 'raised';
  const groove = grooveShape(kernel, parameters, network, lattice ? undefined : hollowInner);
  const { inner, outer, added } = seamBandRadii(parameters, baseRadius, ballRadius, lattice, groove);
  // Stitch and lace centres lie a share of their radius above the top: they sink the rest of it.
  const stitchTop = () => {
    const sink = (1 - stitchLift) * baseballStitchLayout(parameters, outer, parameters.seamWidth).radius;
    return bandCrown(network, inner, outer, parameters.seamWidth, rounded, sink, keptSink * sink);
  };
  const laceTop = () => {
    const sink = (1 - laceLift) * rugbyLaceLayout(parameters, outer).radius;
    return bandCrown(network, inner, outer, parameters.seamWidth, rounded, sink, keptSink * sink);
  };
  // Held off a hollow body's inside, a groove this wide would lie wholly above the body and cut nothing.
  if (!added && inner >= baseRadius) {
    release(solid);
    throw new Error(groovesTooWideForWallMessage);
  }
  return withSolids((scope) => {
    scope.track(solid);
    let band = scope.track(buildBandNetwork(kernel, network, inner, outer, parameters.seamWidth, segments, rounded));
    const extra =
      added && raised && parameters.seamPattern === 'baseball'
        ? buildBaseballStitches(kernel, parameters, stitchTop(), parameters.seamWidth, strutSegments(parameters.quality))
        : added && raised && parameters.seamPattern === 'rugby'
          ? buildRugbyLaces(kernel, parameters, laceTop(), strutSegments(parameters.quality))
          : null;
    if (extra) {
      scope.track(extra);
      scope.keep(band);
      scope.keep(extra);
      band = scope.track(unionAll(kernel, [band, extra]));
    }
    scope.keep(band);
    band = scope.track(tagMaterial(band, registry, 'detail'));
    scope.keep(band);
    scope.keep(solid);
    return added ? unionAll(kernel, [solid, band]) : subtractSolid(solid, band);
  });
}

/** The sentence for grooves that a hollow body's wall cannot hold at all. */
export const groovesTooWideForWallMessage =
  'The seam grooves are too wide for the wall to hold them. Try narrower grooves or a thicker wall.';

/** The sentence for grooves that leave nothing of the ball's outer surface. */
export const groovesTakeSurfaceMessage =
  'The seam grooves take the whole outer surface of the ball. Try narrower or shallower grooves.';

/**
 * The grooved ball as it is, or, when its grooves took the whole outer
 * surface of the body of radius bodyR (no vertex is left on that sphere's
 * faces), a refusal: what is left is the grooves' floor, which shaping
 * would blow up to the asked size. The solid is taken over; it is released
 * when refused.
 */
export function requireOuterSurface(kernel: MeshKernel, solid: Manifold, parameters: Pick<DesignParameters, 'quality'>, bodyR: number): Manifold {
  const lowestFace = bodyR * (1 - sphereFacetDip(kernel, sphereSegments(parameters.quality)));
  const { vertProperties: p, numProp: k } = solid.getMesh();
  for (let i = 0; i + 2 < p.length; i += k) if (Math.hypot(p[i], p[i + 1], p[i + 2]) >= lowestFace * (1 - 1e-6)) return solid;
  release(solid);
  throw new Error(groovesTakeSurfaceMessage);
}

/**
 * The radius of a raised band's top along its centre line, where stitches
 * and laces sit, for pieces that sink `sink` into the nominal top. A flat
 * band's top is a chord across the band, lower in the middle than at its
 * edges: over a wide band by about w²/8r, and pieces placed on the
 * nominal top would float above it; they are lowered so that they sink at
 * least `keep` of that into the middle. A rounded band along a network
 * with ends stands only its width tall around its middle radius, so over
 * a band taller than it is wide they rest on the tube's crown.
 */
function bandCrown(network: SphereNetwork, inner: number, outer: number, width: number, rounded: boolean, sink: number, keep: number): number {
  const ri = Math.max(0.1, inner);
  const ro = Math.max(ri + 0.2, outer);
  if (!rounded) return Math.min(outer, ro / Math.hypot(1, width / Math.max(1, ri + ro)) + sink - keep);
  if (closedLoops(network)) return outer;
  return Math.min(outer, (ri + ro) / 2 + width / 2);
}

/** The share of their sinking into the band's top that stitches and laces keep where the top dips. */
const keptSink = 0.4;

/** How far the stitch centres lie above the band's top, in stitch radii. */
const stitchLift = 0.12;

/** How far the lace centres lie above the band's top, in lace radii. */
const laceLift = 0.22;

type StitchKeys = Pick<DesignParameters, 'baseballStitchDensity' | 'baseballStitchThickness' | 'seamCurvature'>;

/** The chevrons of the baseball stitches: radius and, per stitch, its arm ends A, B and point C. */
export function baseballStitchLayout(
  parameters: StitchKeys,
  top: number,
  width: number,
): { radius: number; stitches: { a: Vec3; b: Vec3; c: Vec3 }[] } {
  const radius = Math.max(0.15, Math.min(0.22 * width, parameters.baseballStitchThickness / 2));
  const count = Math.min(96, Math.max(18, Math.round(parameters.baseballStitchDensity)));
  const centreRadius = top + stitchLift * radius;
  const curvature = parameters.seamCurvature;
  const stitches: { a: Vec3; b: Vec3; c: Vec3 }[] = [];
  for (let k = 0; k < count; k++) {
    const theta = (2 * Math.PI * k) / count;
    const p = normalizeVector(baseballCurve(theta, curvature));
    const t = normalizeVector(subtractVectors(baseballCurve(theta + 0.012, curvature), baseballCurve(theta - 0.012, curvature)));
    const q = normalizeVector(crossProduct(p, t));
    const m = scaleVector(p, centreRadius);
    const at = (across: number, along: number): Vec3 => [
      m[0] + across * width * q[0] + along * width * t[0],
      m[1] + across * width * q[1] + along * width * t[1],
      m[2] + across * width * q[2] + along * width * t[2],
    ];
    stitches.push({ a: at(-0.36, 0.2), b: at(0.36, 0.2), c: at(0, -0.16) });
  }
  return { radius, stitches };
}

/** V-shaped stitches along the baseball seam, 0.12 of their radius above the band's top. */
export function buildBaseballStitches(
  kernel: MeshKernel,
  parameters: StitchKeys,
  top: number,
  width: number,
  segments: number,
): Manifold {
  const { radius, stitches } = baseballStitchLayout(parameters, top, width);
  return withSolids((scope) => {
    const struts: Manifold[] = [];
    for (const { a, b, c } of stitches) {
      struts.push(scope.track(strutBetween(kernel, a, c, radius, segments)));
      struts.push(scope.track(strutBetween(kernel, c, b, radius, segments)));
    }
    for (const strut of struts) scope.keep(strut);
    return unionAll(kernel, struts);
  });
}

/** The eight laces across the rugby lace line: their radius and end points. */
export function rugbyLaceLayout(parameters: Pick<DesignParameters, 'seamWidth'>, top: number): { radius: number; laces: [Vec3, Vec3][] } {
  const radius = Math.min(1.15, Math.max(0.25, 0.13 * parameters.seamWidth));
  const spread = Math.min(0.12, (0.72 * parameters.seamWidth) / Math.max(1, top));
  const placement = top + laceLift * radius;
  const laces: [Vec3, Vec3][] = [];
  for (let k = 0; k < 8; k++) {
    const x = -0.3 + (0.6 * k) / 7;
    const z = Math.sqrt(Math.max(0, 1 - x * x - spread * spread));
    laces.push([scaleVector([x, -spread, z], placement), scaleVector([x, spread, z], placement)]);
  }
  return { radius, laces };
}

/** Eight laces across the lace line over +Z. */
export function buildRugbyLaces(kernel: MeshKernel, parameters: Pick<DesignParameters, 'seamWidth'>, top: number, segments: number): Manifold {
  const { radius, laces } = rugbyLaceLayout(parameters, top);
  return withSolids((scope) => {
    const struts = laces.map(([a, b]) => scope.track(strutBetween(kernel, a, b, radius, laceStrutSegments(segments))));
    for (const strut of struts) scope.keep(strut);
    return unionAll(kernel, struts);
  });
}
