/**
 * The flat band network of a rib shell as the shell with the cells' holes
 * cut out, for ribs so wide that the direct rib mesh (rib-mesh.ts) does not
 * cover them: junction corners that pass each other along short edges,
 * ribs that close some or all of the cells.
 *
 * Every cell of a junction network is a convex spherical polygon whose
 * edges carry a band each. What the bands leave open of a cell is the set
 * of directions farther than the band's half width from every edge's
 * great circle, the cell inset by the bands: a convex polygon whose sides
 * follow the band sides and whose corners are where neighbouring sides
 * cross; a side whose corners pass each other drops out, and a cell with
 * fewer than three sides left is closed. Near a corner of a convex cell,
 * the band that ends there is covered by its neighbour, so nothing else of
 * the bands reaches into the inset.
 *
 * The open cells become one mesh of separate radial prisms through the
 * wall, sampled along their sides at the bands' own steps, subtracted in
 * one boolean from the plain shell between the two clipping spheres; when
 * every cell is closed the result is that shell. The ribs' bottom is
 * therefore the inner clipping sphere, as under the united pieces' node
 * caps, where the bands alone lie on the inner radius a little above its
 * facets: the volume is up to the inner facets' depth over the ribs'
 * area larger than the pieces' where the bands leave most of each cell
 * open (those networks mostly take the direct rib mesh), and matches it
 * where the caps cover most of the ribs.
 *
 * `ribCellShell` gives null for a network it does not cover (not every
 * vertex a junction, a cell that is not convex); the caller then builds
 * the bands and caps the plain way. Node caps that reach past a hole's
 * outline are united with the holed shell, clipped as the pieces' caps are.
 */
import type { Manifold } from 'manifold-3d';
import { sphereFacetDip } from './facets';
import type { MeshKernel } from './kernel';
import { capShare, capSlack, junctionNetwork } from './rib-mesh';
import type { SphereNetwork } from './sphere-networks';
import { nodeCapSegments } from './quality';
import { chain, placeAlong, solidFromMesh, unionAll, withSolids } from './solids';
import { crossProduct, dotProduct, normalizeVector, scaleVector, type Vec3 } from './vectors';

/** How far the hole prisms reach past the outer clipping sphere and below the inner one (mm). */
const holeMargin = 0.25;

/** The cells of a junction network, each as its vertices counter-clockwise seen from outside; null unless every cell is convex. */
export function networkCells(network: SphereNetwork): { units: Vec3[]; cells: number[][] } | null {
  const junctions = junctionNetwork(network);
  if (!junctions) return null;
  const { units, edges, outgoing } = junctions;
  // A cell is convex where every angle between neighbouring edges round a vertex is below a half turn.
  for (const list of outgoing) {
    for (let i = 0; i < list.length; i++) {
      let sector = list[(i + 1) % list.length].angle - list[i].angle;
      if (i === list.length - 1) sector += 2 * Math.PI;
      if (!(sector > 1e-6) || sector >= Math.PI - 1e-6) return null;
    }
  }
  // The position of each edge in its vertex's list, and its far end.
  const slot = outgoing.map((list) => new Map(list.map((o, i) => [o.edge, i])));
  const far = (v: number, e: number) => (edges[e][0] === v ? edges[e][1] : edges[e][0]);
  const walked = new Set<number>();
  const directed = (v: number, e: number) => 2 * e + (edges[e][0] === v ? 0 : 1);
  const cells: number[][] = [];
  for (let start = 0; start < units.length; start++) {
    for (const { edge } of outgoing[start]) {
      if (walked.has(directed(start, edge))) continue;
      // The cell on the left of each directed edge: at the far end, the next edge clockwise from the way back.
      const cell: number[] = [];
      let v = start;
      let e = edge;
      while (!walked.has(directed(v, e))) {
        walked.add(directed(v, e));
        cell.push(v);
        const w = far(v, e);
        const list = outgoing[w];
        e = list[(slot[w].get(e)! + list.length - 1) % list.length].edge;
        v = w;
      }
      if (v !== start || cell.length < 3) return null;
      cells.push(cell);
    }
  }
  // A network on the sphere has two more cells than edges less vertices.
  if (cells.length !== edges.length - units.length + 2) return null;
  return { units, cells };
}

/**
 * The unit point on the side of offset s of both great circles (poles a
 * and b, q·a = q·b = s), on the side of the direction `near`.
 */
function sidesCrossing(a: Vec3, b: Vec3, s: number, near: Vec3): Vec3 | null {
  const g = dotProduct(a, b);
  if (!(1 + g > 1e-9)) return null;
  const alpha = s / (1 + g);
  const m = crossProduct(a, b);
  const mm = dotProduct(m, m);
  const rest = 1 - 2 * alpha * alpha * (1 + g);
  if (!(mm > 1e-18) || !(rest >= 0)) return null;
  const gamma = Math.sqrt(rest / mm) * (dotProduct(m, near) >= 0 ? 1 : -1);
  return normalizeVector([
    alpha * (a[0] + b[0]) + gamma * m[0],
    alpha * (a[1] + b[1]) + gamma * m[1],
    alpha * (a[2] + b[2]) + gamma * m[2],
  ]);
}

interface CellSide {
  /** The cell's vertex the side starts from, and the next one. */
  from: Vec3;
  to: Vec3;
  /** Pole of the side's great circle, towards the cell's inside. */
  pole: Vec3;
  /** Unit direction along the great circle at `from`, towards `to`. */
  along: Vec3;
  /** The great circle's angle from `from` to `to`. */
  total: number;
}

const angleAlong = (side: CellSide, q: Vec3) => Math.atan2(dotProduct(q, side.along), dotProduct(q, side.from));

/**
 * What the bands of side offset c leave open of the cell: its outline as
 * unit points counter-clockwise seen from outside, the band sides sampled
 * at the bands' steps; an empty list for a closed cell; null where the
 * inset cannot be told.
 */
function cellHole(units: readonly Vec3[], cell: readonly number[], c: number, step: number): Vec3[] | null {
  const s = c / Math.sqrt(1 + c * c);
  const centre = normalizeVector(
    cell.reduce<Vec3>((sum, v) => [sum[0] + units[v][0], sum[1] + units[v][1], sum[2] + units[v][2]], [0, 0, 0]),
  );
  const sides: CellSide[] = cell.map((v, k) => {
    const from = units[v];
    const to = units[cell[(k + 1) % cell.length]];
    const pole = normalizeVector(crossProduct(from, to));
    return {
      from,
      to,
      pole,
      along: crossProduct(pole, from),
      total: Math.acos(Math.min(1, Math.max(-1, dotProduct(from, to)))),
    };
  });
  // The inset: drop the side whose corners pass each other the most, until none does.
  let kept = sides.map((_, k) => k);
  let corners: Vec3[] = [];
  for (;;) {
    if (kept.length < 3) return [];
    const found: (Vec3 | null)[] = kept.map((k, j) => sidesCrossing(sides[kept[(j + kept.length - 1) % kept.length]].pole, sides[k].pole, s, centre));
    // Two band sides that never cross: the caps beyond them share no point, and the cell is closed.
    if (found.some((q) => q === null)) return [];
    corners = found as Vec3[];
    let worst = -1;
    let shortest = 0;
    kept.forEach((k, j) => {
      const length = angleAlong(sides[k], corners[(j + 1) % kept.length]) - angleAlong(sides[k], corners[j]);
      if (length < shortest) {
        shortest = length;
        worst = j;
      }
    });
    if (worst < 0) break;
    kept = kept.filter((_, j) => j !== worst);
  }
  // Every corner keeps clear of every band; otherwise the cell is closed.
  for (const q of corners) for (const side of sides) if (dotProduct(q, side.pole) < s - 1e-9) return [];
  // The outline: each corner, then its side's band samples that clear both corners.
  const outline: Vec3[] = [];
  kept.forEach((k, j) => {
    const side = sides[k];
    outline.push(corners[j]);
    const pieces = Math.max(1, Math.ceil(side.total / step));
    const piece = side.total / pieces;
    const first = angleAlong(side, corners[j]) + 0.1 * piece;
    const last = angleAlong(side, corners[(j + 1) % kept.length]) - 0.1 * piece;
    for (let i = 1; i < pieces; i++) {
      const angle = i * piece;
      if (angle <= first || angle >= last) continue;
      const g: Vec3 = [
        Math.cos(angle) * side.from[0] + Math.sin(angle) * side.along[0],
        Math.cos(angle) * side.from[1] + Math.sin(angle) * side.along[1],
        Math.cos(angle) * side.from[2] + Math.sin(angle) * side.along[2],
      ];
      outline.push(normalizeVector([g[0] + c * side.pole[0], g[1] + c * side.pole[1], g[2] + c * side.pole[2]]));
    }
  });
  return outline;
}

/**
 * The flat band network between ri and ro (already floored) as the shell
 * with the open cells cut out, or null when the network is not one this
 * construction covers.
 */
export function ribCellShell(
  kernel: MeshKernel,
  network: SphereNetwork,
  ri: number,
  ro: number,
  width: number,
  segments: number,
  step: number,
): Manifold | null {
  const layout = networkCells(network);
  if (!layout) return null;
  const { units, cells } = layout;
  const c = width / Math.max(1, ri + ro);
  const capRadius = Math.asin(Math.min(1, (capShare * width) / ri));
  const holes: { outline: Vec3[]; centre: Vec3 }[] = [];
  const showing = new Set<number>();
  let widest = 0;
  for (const cell of cells) {
    const outline = cellHole(units, cell, c, step);
    if (outline === null) return null;
    if (outline.length === 0) continue;
    // A node cap that reaches past the hole's outline shows in it.
    for (const v of cell) {
      if (showing.has(v)) continue;
      for (const q of outline) if (Math.acos(Math.min(1, dotProduct(q, units[v]))) + capSlack * c < capRadius) showing.add(v);
    }
    const centre = normalizeVector(outline.reduce<Vec3>((sum, q) => [sum[0] + q[0], sum[1] + q[1], sum[2] + q[2]], [0, 0, 0]));
    // The outline must wind once round its centre.
    for (let k = 0; k < outline.length; k++) {
      const turn = dotProduct(crossProduct(outline[k], outline[(k + 1) % outline.length]), centre);
      if (!(turn > 0)) return null;
      widest = Math.max(widest, Math.acos(Math.min(1, dotProduct(outline[k], centre))));
    }
    holes.push({ outline, centre });
  }
  return withSolids((scope) => {
    const outer = scope.track(kernel.Manifold.sphere(ro, segments));
    const inner = scope.track(kernel.Manifold.sphere(ri, segments));
    // Closed everywhere, the ribs are the plain shell between the two clipping spheres.
    if (holes.length === 0) return outer.subtract(inner);
    const shell = scope.track(outer.subtract(inner));
    // The prisms reach past the outer sphere with their flat tops, and below the inner sphere's facets.
    const top = (ro + holeMargin) / Math.cos(Math.min(widest, 1.2));
    const lowest = ri * (1 - sphereFacetDip(kernel, segments));
    const bottom = lowest - Math.min(holeMargin, lowest / 2);
    let count = 0;
    for (const { outline } of holes) count += outline.length + 1;
    const positions = new Float32Array(count * 6);
    const triangles: number[] = [];
    let at = 0;
    const put = (q: Vec3) => {
      positions.set([q[0] * top, q[1] * top, q[2] * top, q[0] * bottom, q[1] * bottom, q[2] * bottom], 6 * at);
      return at++;
    };
    for (const { outline, centre } of holes) {
      const middle = put(centre);
      const first = at;
      for (const q of outline) put(q);
      const n = outline.length;
      const T = (k: number) => 2 * (first + (k % n));
      const B = (k: number) => T(k) + 1;
      for (let k = 0; k < n; k++) {
        triangles.push(2 * middle, T(k), T(k + 1));
        triangles.push(2 * middle + 1, B(k + 1), B(k));
        triangles.push(T(k), B(k), B(k + 1), T(k), B(k + 1), T(k + 1));
      }
    }
    const prisms = solidFromMesh(kernel, { vertProperties: positions, triVerts: new Uint32Array(triangles) }, (solid) => solid.volume() > 0);
    if (!prisms) return null;
    let cutters = scope.track(prisms);
    if (showing.size > 0) {
      // The node caps that show in the holes stay, as the united pieces have them: the shell less
      // the holes less the caps is the shell less the holes, and the caps inside the shell.
      const capSegments = nodeCapSegments(segments);
      const caps = [...showing].map((v) =>
        scope.track(
          chain(kernel.Manifold.cylinder(ro - ri + 0.5, capShare * width, capShare * width, capSegments, true), (solid) =>
            solid.transform(placeAlong(units[v], scaleVector(units[v], (ri + ro) / 2))),
          ),
        ),
      );
      // Caps that cannot touch are composed without a boolean; others are united.
      const axes = [...showing].map((v) => units[v]);
      let apart = true;
      for (let i = 0; i < axes.length && apart; i++) {
        for (let j = i + 1; j < axes.length; j++) {
          const sine = Math.hypot(...crossProduct(axes[i], axes[j]));
          if (!(dotProduct(axes[i], axes[j]) > 0 && (ri - 0.25) * sine > 2.02 * capShare * width)) {
            apart = false;
            break;
          }
        }
      }
      let joined: Manifold;
      if (apart) joined = scope.track(kernel.Manifold.compose(caps));
      else {
        for (const cap of caps) scope.keep(cap);
        joined = scope.track(unionAll(kernel, caps));
      }
      cutters = scope.track(cutters.subtract(joined));
    }
    return shell.subtract(cutters);
  });
}
