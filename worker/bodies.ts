/**
 * Ball bodies and their surface patterns: the solid sphere or hollow
 * shell, the perforated shell of ribs, the hole cutters of a perforated
 * shell, and the reliefs of solid and hollow balls (inset triangle or
 * hexagon cells, dots and spikes), raised or grooved.
 *
 * Two radii come from the pipeline: bodyR, the plain body beneath raised
 * reliefs and raised seams, and R, the ball's outer radius. Every builder
 * returns a new solid owned by the caller.
 */
import type { Manifold, Mat4 } from 'manifold-3d';
import { builtCellFrequency, builtDensity } from '../web/model/built-values';
import type { DesignParameters } from '../web/model/parameters';
import { featureWidthLabel } from '../web/model/rules';
import { buildBandNetwork, raisedSeamReach, type SeamKeys } from './bands';
import { facetClearance, sphereFacetDip } from './facets';
import type { MeshKernel } from './kernel';
import { buildPiercedShell, holesKeepShellJoined, holesTooLargeMessage, type RadialHoles } from './perforated-shell';
import { holeSegments, sphereSegments } from './quality';
import { chain, keepParts, largestPart, placeAlong, solidFromMesh, sphereAt, spikeBetween, strutBetween, subtractSolid, unionAll, withSolids } from './solids';
import {
  chooseNetwork,
  geodesicSphere,
  hexagonCells,
  tangentBasis,
  tangentPolygon,
  triangleCells,
  type SurfaceCell,
  type Tessellation,
} from './sphere-networks';
import { crossProduct, dotProduct, normalizeVector, scaleVector, subtractVectors, type Vec3 } from './vectors';

export const wallTooThickMessage = 'Wall thickness must be smaller than the ball radius.';

/**
 * How far raised cells reach into the body and grooved cutters reach above
 * it, and the extra prism length (half at each end). Slightly more than
 * 0.5 mm so that no face of a prism lies on a clipping sphere.
 */
const cellOverlap = 0.55;

/** How far a seated dot or a raised spike reaches into the body. */
const seatDepth = 0.25;

function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

function isRaised(parameters: Pick<DesignParameters, 'effect'>): boolean {
  return parameters.effect === 'raised';
}

type BodyKeys = Pick<DesignParameters, 'mode' | 'wallThickness' | 'quality'>;

/** A solid sphere of radius bodyR, or for every other mode a shell with the wall inside it. */
export function buildBody(kernel: MeshKernel, bodyR: number, parameters: BodyKeys): Manifold {
  const segments = sphereSegments(parameters.quality);
  if (parameters.mode === 'solid') return kernel.Manifold.sphere(bodyR, segments);
  const innerRadius = bodyR - parameters.wallThickness;
  if (!(innerRadius > 0)) throw new Error(wallTooThickMessage);
  return subtractSolid(kernel.Manifold.sphere(bodyR, segments), kernel.Manifold.sphere(innerRadius, segments));
}

type NetworkShellKeys = Pick<
  DesignParameters,
  'seamPattern' | 'cellFrequency' | 'pattern' | 'shape' | 'wallThickness' | 'seamWidth' | 'featureWidth' | 'quality'
>;

/**
 * A perforated shell made of flat ribs along the oriented rib network, so
 * that the spaces between the ribs are open.
 */
export function buildNetworkShell(kernel: MeshKernel, parameters: NetworkShellKeys, bodyR: number): Manifold {
  const football = parameters.seamPattern === 'football';
  return buildBandNetwork(
    kernel,
    chooseNetwork(parameters),
    Math.max(0.1, bodyR - parameters.wallThickness),
    bodyR,
    football ? parameters.seamWidth : parameters.featureWidth,
    ribShellSegments(kernel, sphereSegments(parameters.quality), bodyR, parameters.wallThickness),
    false,
  );
}

/** How far (as a share of the wall) the outer clipping sphere's facets of a rib shell may sink below its radius. */
const ribFacetShare = 0.55;

/** Sphere segments past which a rib shell's clipping spheres are not refined for its wall. */
const largestRibSegments = 512;

/**
 * The sphere segments of a rib shell: the quality's, or more where the
 * outer clipping sphere's facets would sink past half the wall below its
 * radius. The ribs' bottoms lie on the inner radius, so facets that deep
 * cut a thin wall of a large ball through at coarse qualities (draft
 * refused what standard built); finer facets keep the same ribs whole.
 */
function ribShellSegments(kernel: MeshKernel, segments: number, bodyR: number, wall: number): number {
  const allowed = (ribFacetShare * wall) / Math.max(bodyR, 1e-9);
  // The kernel's faceted sphere sinks about 2.7 times the depth of a circle of the same segments.
  const estimate = 4 * Math.ceil(Math.PI / Math.acos(Math.max(-1, 1 - allowed / 2.7)) / 4);
  let count = Math.min(largestRibSegments, Math.max(segments, estimate));
  while (count < largestRibSegments && sphereFacetDip(kernel, count) > allowed) count += 4;
  return count;
}

/**
 * Unit directions of holes, dots or spikes: the vertices of a geodesic
 * sphere. A perforated shell doubles its frequency with every density
 * step (42, 162, 642 holes), dots and spikes step by one (42, 92, 162).
 * Density is held to 1…3: past that the count grows fourfold per step and
 * a build would never finish.
 */
export function featureCentres(parameters: Pick<DesignParameters, 'mode' | 'density'>): Vec3[] {
  return featureLayout(parameters).vertices;
}

/** The geodesic sphere whose vertices are the feature centres. */
function featureLayout(parameters: Pick<DesignParameters, 'mode' | 'density'>): Tessellation {
  const density = builtDensity(parameters.density);
  const frequency = parameters.mode === 'perforated' ? 2 ** density : density + 1;
  return geodesicSphere(frequency);
}

type PerforationKeys = Pick<DesignParameters, 'mode' | 'density' | 'wallThickness' | 'featureWidth' | 'pattern' | 'quality'>;

/**
 * How the hole cutters are assembled: `mesh` (the default) writes cutters
 * that cannot touch as one mesh and unites the others; `union` always
 * unites one kernel frustum per hole.
 */
export type PerforationConstruction = 'mesh' | 'union';

/** The hole cutters of a perforated shell: their axes, ends, radii and sides. */
export function perforationHoles(parameters: PerforationKeys, bodyR: number): RadialHoles {
  const length = 2 * parameters.wallThickness + 2;
  const middle = bodyR - parameters.wallThickness / 2;
  const innerRadius = parameters.featureWidth / 2;
  return {
    directions: featureCentres(parameters),
    from: middle - length / 2,
    to: middle + length / 2,
    innerRadius,
    outerRadius: parameters.pattern === 'spikes' ? Math.max(0.15, 0.12 * parameters.featureWidth) : innerRadius,
    segments: holeSegments(parameters.quality),
  };
}

/** Whether no two cutters can touch: their axes stay more than both radii apart, with a margin. */
function holesStayApart(holes: RadialHoles): boolean {
  return holes.from > 0 && holes.from * Math.sin(smallestSeparation(holes.directions)) > 1.01 * 2 * widestCutter(holes);
}

function widestCutter(holes: RadialHoles): number {
  return Math.max(holes.innerRadius, holes.outerRadius);
}

/**
 * How far inside the facets of the inner surface the cutters of a thick
 * wall begin when they are cut down to what lies in the wall.
 */
const wallCutterClearance = 0.5;

/**
 * The cutters shortened at their inner end to begin just inside the
 * inner surface's facets: the shell has no material below them, so the
 * shortened cutters cut the very same solid, while below a thick wall
 * the full ones run into one another in the cavity.
 */
function cuttersWithinWall(kernel: MeshKernel, holes: RadialHoles, innerR: number, segments: number): RadialHoles {
  const deepest = innerR * (1 - sphereFacetDip(kernel, segments)) - wallCutterClearance;
  const widest = widestCutter(holes);
  if (!(deepest > widest)) return holes;
  const from = Math.max(holes.from, Math.sqrt(deepest * deepest - widest * widest));
  // A spike hole's cutter narrows outwards: the shortened one keeps its sides.
  const taper = (holes.outerRadius - holes.innerRadius) / (holes.to - holes.from);
  return { ...holes, from, innerRadius: holes.innerRadius + taper * (from - holes.from) };
}

/**
 * The holes in classes of cutters that cannot touch one another, each
 * hole given the first class that holds none it may touch: one class when
 * no two touch. Two cutters may touch when their axes come within both
 * radii, with a margin, at their inner ends.
 */
function apartClasses(holes: RadialHoles): number[][] {
  const { directions } = holes;
  const reach = (1.01 * 2 * widestCutter(holes)) / holes.from;
  // Axes closer than this cosine may touch; past a right angle they stay apart.
  const closest = reach < 1 ? Math.sqrt(1 - reach * reach) : 0;
  const touching: number[][] = directions.map(() => []);
  for (let i = 0; i < directions.length; i++) {
    const [x, y, z] = directions[i];
    for (let j = i + 1; j < directions.length; j++) {
      const d = directions[j];
      if (x * d[0] + y * d[1] + z * d[2] >= closest) {
        touching[i].push(j);
        touching[j].push(i);
      }
    }
  }
  const classes: number[][] = [];
  const classOf = new Int32Array(directions.length).fill(-1);
  directions.forEach((_, h) => {
    const taken = new Set(touching[h].map((k) => classOf[k]));
    let c = 0;
    while (taken.has(c)) c++;
    classOf[h] = c;
    (classes[c] ??= []).push(h);
  });
  return classes;
}

/**
 * The most classes of cutters that are united class by class; past that,
 * every cutter is united on its own.
 */
const classLimit = 12;

/**
 * The perforations cut into the hollow body (which this consumes). Holes
 * that cannot touch are written straight into a new shell mesh, the solid
 * the subtraction gives (see perforated-shell.ts), in a fraction of the
 * time the kernel needs to subtract hundreds of cutters; otherwise, or
 * with `subtract`, the cutters are subtracted from the body.
 *
 * Only what the cutters cut from the wall matters. Below a thick wall
 * they run into one another, so they are shortened to begin just inside
 * the wall (`cuttersWithinWall`); when they then stay apart the shell is
 * written. Cutters that meet inside the wall are subtracted: a few
 * classes of cutters that cannot touch, each one mesh of separate frusta,
 * are united and taken from the body at once, so the kernel unites only
 * cutters that truly cross.
 */
export function perforateShell(
  kernel: MeshKernel,
  body: Manifold,
  parameters: PerforationKeys,
  bodyR: number,
  construction: 'direct' | 'subtract' = 'direct',
): Manifold {
  return withSolids((scope) => {
    scope.track(body);
    const full = perforationHoles(parameters, bodyR);
    // Holes that cut the shell's outside into islands, or take it whole, leave no ball to build.
    if (!holesKeepShellJoined(featureLayout(parameters), full, bodyR)) {
      throw new Error(holesTooLargeMessage(featureWidthLabel(parameters), 'Hole count'));
    }
    const innerR = bodyR - parameters.wallThickness;
    const segments = sphereSegments(parameters.quality);
    const holes = holesStayApart(full) ? full : cuttersWithinWall(kernel, full, innerR, segments);
    const classes = construction === 'direct' && holes.from > 0 ? apartClasses(holes) : [];
    if (classes.length === 0 || classes.length > classLimit) {
      return subtractSolid(scope.keep(body), buildPerforations(kernel, parameters, bodyR));
    }
    if (classes.length === 1) {
      const shell = buildPiercedShell(kernel, holes, innerR, bodyR, segments);
      if (shell) return shell;
    }
    const frusta = classes.map((members) => {
      const directions = members.map((h) => holes.directions[h]);
      return scope.track(separateFrusta(kernel, directions, holes.from, holes.to, holes.innerRadius, holes.outerRadius, holes.segments));
    });
    for (const part of frusta) scope.keep(part);
    return subtractSolid(scope.keep(body), unionAll(kernel, frusta));
  });
}

/**
 * One cutter per feature centre through the wall, reaching 1 mm plus half
 * the wall beyond each face: round for dots, narrowing outwards for
 * spikes. The union of the cutters; the caller subtracts it.
 *
 * Cutters that cannot touch one another (their axes stay more than both
 * radii apart) are written as one mesh of separate frusta, the very
 * solids `strutBetween` would make: the kernel's union or composition of
 * hundreds of small solids takes seconds, while the one mesh takes
 * milliseconds. Cutters that may overlap are united.
 */
export function buildPerforations(
  kernel: MeshKernel,
  parameters: PerforationKeys,
  bodyR: number,
  construction: PerforationConstruction = 'mesh',
): Manifold {
  const holes = perforationHoles(parameters, bodyR);
  const { directions: centres, from: near, innerRadius, outerRadius, segments } = holes;
  if (construction === 'mesh' && holesStayApart(holes)) {
    return separateFrusta(kernel, centres, near, holes.to, innerRadius, outerRadius, segments);
  }
  return withSolids((scope) => {
    const cutters = centres.map((d) =>
      scope.track(
        strutBetween(
          kernel,
          scaleVector(d, near),
          scaleVector(d, holes.to),
          innerRadius,
          segments,
          outerRadius,
        ),
      ),
    );
    for (const cutter of cutters) scope.keep(cutter);
    return unionAll(kernel, cutters);
  });
}

/** The smallest angle between two of the unit directions (π/2 at most). */
function smallestSeparation(directions: readonly Vec3[]): number {
  let largestDot = 0;
  for (let i = 0; i < directions.length; i++) {
    const [x, y, z] = directions[i];
    for (let j = i + 1; j < directions.length; j++) {
      const d = directions[j];
      largestDot = Math.max(largestDot, x * d[0] + y * d[1] + z * d[2]);
    }
  }
  return Math.acos(Math.min(1, largestDot));
}

/**
 * Frusta along the directions from radius `from` (radius r0) to `to`
 * (radius r1), placed as `strutBetween` places the kernel's cylinder, as
 * one solid of separate parts.
 */
function separateFrusta(
  kernel: MeshKernel,
  directions: readonly Vec3[],
  from: number,
  to: number,
  r0: number,
  r1: number,
  segments: number,
): Manifold {
  const perPart = 2 * segments;
  const positions = new Float32Array(directions.length * perPart * 3);
  const triangles = new Uint32Array(directions.length * (4 * segments - 4) * 3);
  // Each side quad and each end is one face, as on the kernel's own cylinder,
  // so that a boolean cuts the quad as one polygon rather than as two triangles.
  const faces = new Uint32Array(triangles.length / 3);
  const half = (to - from) / 2;
  let t = 0;
  // Each frustum is written in its own frame, in a cube of places about
  // the origin, and placed by a warp: the kernel then holds the placed
  // corners in double precision, so its side quads stay flat for the
  // boolean that follows. The places stay near the origin, so that the
  // frame's corners lose little to the mesh's single precision.
  const spacing = 2 ** Math.ceil(Math.log2(4 * Math.max(r0, r1, half) + 1));
  const step = (2 * Math.PI) / segments;
  const side = Math.max(1, Math.ceil(Math.cbrt(directions.length)));
  const middle = Math.floor(side / 2);
  const placeOf = (part: number): Vec3 => [
    ((part % side) - middle) * spacing,
    ((Math.floor(part / side) % side) - middle) * spacing,
    (Math.floor(part / (side * side)) - middle) * spacing,
  ];
  const placements = directions.map((d) => placeAlong(d, scaleVector(d, (from + to) / 2)));
  directions.forEach((_, part) => {
    const base = part * perPart;
    const [px, py, pz] = placeOf(part);
    for (let k = 0; k < segments; k++) {
      const cos = Math.cos(k * step);
      const sin = Math.sin(k * step);
      positions.set([px + r0 * cos, py + r0 * sin, pz - half], (base + k) * 3);
      positions.set([px + r1 * cos, py + r1 * sin, pz + half], (base + segments + k) * 3);
    }
    for (let k = 0; k < segments; k++) {
      const k1 = (k + 1) % segments;
      const a = base + k, b = base + k1, c = base + segments + k, e = base + segments + k1;
      triangles.set([a, b, e, a, e, c], t);
      faces.fill(part * (segments + 2) + k, t / 3, t / 3 + 2);
      t += 6;
    }
    for (let k = 1; k + 1 < segments; k++) {
      triangles.set([base, base + k + 1, base + k, base + segments, base + segments + k, base + segments + k + 1], t);
      faces[t / 3] = part * (segments + 2) + segments;
      faces[t / 3 + 1] = part * (segments + 2) + segments + 1;
      t += 6;
    }
  });
  const row = solidFromMesh(kernel, { vertProperties: positions, triVerts: triangles, faceID: faces });
  return chain(row, (s) =>
    s.warpBatch((v, count) => {
      for (let i = 0; i < 3 * count; i += 3) {
        const cx = Math.round(v[i] / spacing), cy = Math.round(v[i + 1] / spacing), cz = Math.round(v[i + 2] / spacing);
        const m = placements[cx + middle + side * (cy + middle + side * (cz + middle))];
        // The corner in the frustum's frame, written again in full precision.
        const bottom = v[i + 2] - cz * spacing < 0;
        const k = Math.round(Math.atan2(v[i + 1] - cy * spacing, v[i] - cx * spacing) / step);
        const r = bottom ? r0 : r1;
        const x = r * Math.cos(k * step);
        const y = r * Math.sin(k * step);
        const z = bottom ? -half : half;
        v[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
        v[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        v[i + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
      }
    }),
  );
}

/** Cells of the geodesic sphere: hexagons (with 12 pentagons) or triangles. */
export function patternCells(parameters: Pick<DesignParameters, 'cellFrequency' | 'pattern'>): SurfaceCell[] {
  const t = geodesicSphere(builtCellFrequency(parameters.cellFrequency));
  return parameters.pattern === 'hexagons' ? hexagonCells(t) : triangleCells(t);
}

/** A cell's flat outline, shrunk about its axis, in its tangent plane (mm). */
export interface InsetCell {
  /** Counter-clockwise corners. */
  polygon: [number, number][];
  /** Largest distance of a corner from the cell's axis. */
  maxRadius: number;
}

/**
 * The cell's outline at the radius, shrunk about its axis so that a gap of
 * about the width stays between neighbouring cells. The linear factor is
 * held between 0.12 and 0.96 of the full size.
 */
export function insetCell(cell: SurfaceCell, radius: number, width: number): InsetCell {
  const corners = tangentPolygon(cell, radius);
  const factor = insetFactor(corners, width);
  let polygon = corners.map(([x, y]) => [x * factor, y * factor] as [number, number]);
  let signedArea = 0;
  for (let k = 0; k < polygon.length; k++) {
    const [x0, y0] = polygon[k];
    const [x1, y1] = polygon[(k + 1) % polygon.length];
    signedArea += x0 * y1 - x1 * y0;
  }
  if (signedArea < 0) polygon = polygon.reverse();
  const maxRadius = polygon.reduce((largest, [x, y]) => Math.max(largest, Math.hypot(x, y)), 0);
  return { polygon, maxRadius };
}

/** The linear factor by which a cell's outline (its tangent corners) shrinks about its axis. */
function insetFactor(corners: readonly [number, number][], width: number): number {
  let apothem = Infinity;
  for (let k = 0; k < corners.length; k++) {
    const [x0, y0] = corners[k];
    const [x1, y1] = corners[(k + 1) % corners.length];
    const length = Math.hypot(x1 - x0, y1 - y0);
    if (length <= 1e-6) continue;
    apothem = Math.min(apothem, Math.abs(x0 * y1 - y0 * x1) / length);
  }
  return clamp(Number.isFinite(apothem) ? 1 - width / Math.max(0.2, 2 * apothem) : 0.94, 0.12, 0.96);
}

/**
 * How far a held groove cutter's floor stays above the depth at which it
 * would leave its own cell (mm), measured along the cell's corner rays.
 */
const ridgeRoot = 0.4;

/** A side wall of a cutter: the points x inside it have x·normal ≤ offset. */
interface CutterWall {
  normal: Vec3;
  offset: number;
}

/**
 * The side wall of the cell's cutter (its outline shrunk by `factor` at
 * the radius) standing on the cell's edge from corner a to corner b.
 */
function cutterWall(cell: SurfaceCell, radius: number, factor: number, a: Vec3, b: Vec3): CutterWall {
  const [u, v] = tangentBasis(cell.normal);
  const ax = factor * radius * dotProduct(a, u);
  const ay = factor * radius * dotProduct(a, v);
  const bx = factor * radius * dotProduct(b, u);
  const by = factor * radius * dotProduct(b, v);
  let nx = by - ay;
  let ny = ax - bx;
  const length = Math.hypot(nx, ny) || 1;
  nx /= length;
  ny /= length;
  // The outward side: away from the cell's axis.
  if (nx * (ax + bx) + ny * (ay + by) < 0) {
    nx = -nx;
    ny = -ny;
  }
  return {
    normal: [nx * u[0] + ny * v[0], nx * u[1] + ny * v[1], nx * u[2] + ny * v[2]],
    offset: nx * ax + ny * ay,
  };
}

/**
 * The deepest of the radii at which neighbouring grooved cutters close the
 * ridge between them: below it, every ridge is cut through under the
 * middle of its edge. The cutters have parallel sides while the cells
 * narrow towards the centre, so two neighbouring cutters meet at some
 * depth; their walls cross, in the plane through the edge's middle across
 * the edge, at the radius found here. 0 when no two cells share an edge.
 */
function deepestRidgeClosure(cells: readonly SurfaceCell[], radius: number, factors: readonly number[]): number {
  const key = (p: Vec3) => `${p[0]},${p[1]},${p[2]}`;
  const edges = new Map<string, { a: Vec3; b: Vec3; cells: number[] }>();
  cells.forEach((cell, index) => {
    const corners = cell.boundary;
    corners.forEach((a, k) => {
      const b = corners[(k + 1) % corners.length];
      const ka = key(a);
      const kb = key(b);
      if (ka === kb) return;
      const id = ka < kb ? `${ka}|${kb}` : `${kb}|${ka}`;
      const edge = edges.get(id) ?? edges.set(id, { a, b, cells: [] }).get(id)!;
      edge.cells.push(index);
    });
  });
  let deepest = Infinity;
  for (const { a, b, cells: pair } of edges.values()) {
    if (pair.length !== 2) continue;
    const middle = normalizeVector([a[0] + b[0], a[1] + b[1], a[2] + b[2]]);
    const along = normalizeVector(subtractVectors(b, a));
    const across = crossProduct(middle, along);
    const [k, j] = pair.map((i) => cutterWall(cells[i], radius, factors[i], a, b));
    const a1 = dotProduct(middle, k.normal);
    const b1 = dotProduct(across, k.normal);
    const a2 = dotProduct(middle, j.normal);
    const b2 = dotProduct(across, j.normal);
    const det = a1 * b2 - a2 * b1;
    // Parallel walls never meet.
    if (Math.abs(det) < 1e-12) {
      deepest = 0;
      continue;
    }
    const x = (k.offset * b2 - j.offset * b1) / det;
    const y = (a1 * j.offset - a2 * k.offset) / det;
    deepest = Math.min(deepest, Math.hypot(x, y));
  }
  return Number.isFinite(deepest) ? deepest : 0;
}

/**
 * The transform that lays the cell's tangent plane onto the cell: +X onto
 * u, +Y onto v and +Z onto the normal of `tangentBasis`, the origin moved
 * to the point. A shortest-arc turn of +Z would leave the outline turned
 * about the normal, away from the polygon it was drawn for.
 */
function cellFrame(normal: readonly number[], point: readonly number[]): Mat4 {
  const [u, v] = tangentBasis(normal);
  return [u[0], u[1], u[2], 0, v[0], v[1], v[2], 0, normal[0], normal[1], normal[2], 0, point[0], point[1], point[2], 1];
}

type ReliefKeys = SeamKeys &
  Pick<DesignParameters, 'mode' | 'wallThickness' | 'cellFrequency' | 'pattern' | 'effect' | 'featureWidth' | 'featureHeight' | 'quality'>;

/**
 * One prism per pattern cell, standing on the cell's inset outline, joined
 * and clipped: raised cells rise from 0.55 mm inside the body to the outer
 * sphere R; grooved cutters reach from 0.55 mm above the body's surface to
 * `featureHeight` below it.
 *
 * Grooved cutters have parallel sides, so far below the surface
 * neighbouring ones meet. When the floor lies deeper than the deepest
 * point at which they meet, every ridge between the cells would be cut
 * through and the whole surface layer would come away from the core (or
 * from the inner part of a hollow wall). Then every cutter is held where
 * it would leave its own cell, `ridgeRoot` short of it, and ends there in
 * a flat floor: the ridges stay joined to the body. Shallower grooves,
 * grooves through a hollow wall, and grooves under raised seams that reach
 * down past the floor (the seams hold the layer on) are cut as they are.
 */
export function buildReliefCells(kernel: MeshKernel, parameters: ReliefKeys, bodyR: number, R: number): Manifold {
  const n = bodyR;
  const raised = isRaised(parameters);
  const up = raised ? parameters.featureHeight : cellOverlap;
  const down = raised ? cellOverlap : parameters.featureHeight;
  const segments = sphereSegments(parameters.quality);
  const outer = raised ? R : n + cellOverlap;
  const inner = Math.max(0.1, raised ? n - cellOverlap : n - parameters.featureHeight);
  const cells = patternCells(parameters);
  const factors = cells.map((cell) => insetFactor(tangentPolygon(cell, n), parameters.featureWidth));
  const floor = n - parameters.featureHeight;
  const wallInside = parameters.mode === 'solid' ? 0 : n - parameters.wallThickness;
  const seamReach = raised ? null : raisedSeamReach(parameters, bodyR, R);
  const held =
    !raised &&
    (parameters.mode === 'solid' || floor > wallInside) &&
    (seamReach === null || seamReach >= floor) &&
    floor < deepestRidgeClosure(cells, n, factors);
  return withSolids((scope) => {
    const prisms = cells.map((cell, index) => {
      const { polygon, maxRadius } = insetCell(cell, n, parameters.featureWidth);
      const sag = n - Math.sqrt(Math.max(0, n * n - maxRadius * maxRadius));
      let height = up + down + sag + cellOverlap;
      let centre = n + (up - down - sag) / 2;
      if (held) {
        // Above this level the cutter stays inside its cell's pyramid: its corners lie inside the corner rays.
        const steepest = cell.boundary.reduce((largest, corner) => Math.max(largest, dotProduct(normalizeVector(corner), cell.normal)), 0);
        const top = centre + height / 2;
        const bottom = Math.max(centre - height / 2, (factors[index] * n + ridgeRoot) * steepest);
        height = top - bottom;
        centre = (top + bottom) / 2;
      }
      const frame = cellFrame(cell.normal, scaleVector(cell.normal, centre));
      return scope.track(chain(kernel.Manifold.extrude([polygon], height, 0, 0, [1, 1], true), (s) => s.transform(frame)));
    });
    for (const prism of prisms) scope.keep(prism);
    const joined = scope.track(unionAll(kernel, prisms));
    const clipped = scope.track(joined.intersect(scope.track(kernel.Manifold.sphere(outer, segments))));
    return clipped.subtract(scope.track(kernel.Manifold.sphere(inner, segments)));
  });
}

type FeatureKeys = Pick<DesignParameters, 'mode' | 'density' | 'pattern' | 'effect' | 'featureWidth' | 'featureHeight' | 'quality'>;

/**
 * Dots or spikes at every feature centre, raised onto or pressed into the
 * body: the union of the pieces.
 *
 * The body is a faceted sphere whose faces lie below bodyR between its
 * vertices (at draft quality by up to 0.8 % of the radius). Raised spikes
 * start 0.25 mm below bodyR, or 0.1 mm below the deepest facet when that
 * lies deeper. A raised dot touches the outer sphere R; when it cannot
 * reach past the facets from there, it would float free and be lost when
 * the mesh is finished, leaving a ball smaller than its diameter, so it is
 * seated into the body as deep as a spike instead.
 */
export function buildDotsOrSpikes(kernel: MeshKernel, parameters: FeatureKeys, bodyR: number, R: number): Manifold {
  const s = parameters.featureWidth / 2;
  const n = bodyR;
  const segments = holeSegments(parameters.quality);
  const raised = isRaised(parameters);
  const spikes = parameters.pattern === 'spikes';
  let seat = seatDepth;
  let dotCentre = n + s - parameters.featureHeight;
  if (raised) {
    // How far below bodyR a piece must reach to meet the faceted body for
    // certain; a dot is faceted too, so its lowest face may stand above its
    // lowest point.
    const reach = n * sphereFacetDip(kernel, sphereSegments(parameters.quality)) + (spikes ? 0 : s * sphereFacetDip(kernel, segments));
    seat = Math.max(seatDepth, reach + facetClearance);
    const reachesFromR = parameters.featureWidth - (R - n) > reach + 1e-9;
    dotCentre = reachesFromR ? R - s : n - seat + s;
  }
  return withSolids((scope) => {
    const pieces = featureCentres(parameters).map((d) => {
      if (spikes && raised) return scope.track(spikeBetween(kernel, scaleVector(d, n - seat), scaleVector(d, R), s, segments));
      if (spikes) {
        return scope.track(
          spikeBetween(kernel, scaleVector(d, n + 0.35), scaleVector(d, n - parameters.featureHeight), s, segments),
        );
      }
      return scope.track(sphereAt(kernel, scaleVector(d, dotCentre), s, segments));
    });
    for (const piece of pieces) scope.keep(piece);
    return unionAll(kernel, pieces);
  });
}

type PatternKeys = ReliefKeys & FeatureKeys;

/**
 * The solid with its surface pattern added (raised) or cut in (any other
 * effect). The solid is taken over; `pattern` `none` returns it as it is.
 */
export function applySurfacePattern(
  kernel: MeshKernel,
  solid: Manifold,
  parameters: PatternKeys,
  bodyR: number,
  R: number,
): Manifold {
  if (parameters.pattern === 'none') return solid;
  const cells = parameters.pattern === 'triangles' || parameters.pattern === 'hexagons';
  return withSolids((scope) => {
    scope.track(solid);
    const relief = scope.track(
      cells ? buildReliefCells(kernel, parameters, bodyR, R) : buildDotsOrSpikes(kernel, parameters, bodyR, R),
    );
    return isRaised(parameters) ? solid.add(relief) : solid.subtract(relief);
  });
}

/** Smallest distance of the solid's vertices from the centre. */
function leastVertexRadius(solid: Manifold): number {
  const { vertProperties: p, numProp: k } = solid.getMesh();
  let least = Infinity;
  for (let i = 0; i + 2 < p.length; i += k) least = Math.min(least, Math.hypot(p[i], p[i + 1], p[i + 2]));
  return least;
}

/**
 * The solid without the relief pieces that grooves cut off the body, such
 * as the tips of dots or cells standing over a seam groove: they would be
 * lost when the mesh is finished, and would first count towards the
 * ball's size. A piece cut off rests on the groove alone, so it keeps
 * clear of the sphere of radius `clearOf` (0 for a solid body; for a
 * hollow one a little above its inner surface, which the groove's floor
 * stays above), while a piece of the body wall would reach it. Every
 * other part, cavities included, is kept. The solid is taken over.
 */
export function dropLooseReliefs(kernel: MeshKernel, solid: Manifold, clearOf: number): Manifold {
  return keepParts(solid, (parts, volumes) => {
    const largest = largestPart(volumes);
    if (largest === null) return null;
    const kept = parts.map((_, i) => i).filter((i) => volumes[i] > 0);
    const loose = kept.filter((i) => i !== largest && leastVertexRadius(parts[i]) > clearOf);
    return loose.length === 0 ? null : kept.filter((i) => !loose.includes(i));
  }, { cut: kernel }).solid;
}
