import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { standLabelWidthLimit, standSocketDepth } from '../web/model/built-values';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { exportPositions } from '../web/export/mesh-source';
import { finishMesh } from './finish';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { MaterialRegistry } from './materials';
import { buildStand, buildStandBase, buildStandLabel, leastSocketRim, socketOpeningRadius, socketTooWideMessage, standLabelSpan } from './stand';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function stand(overrides: Partial<DesignParameters> = {}): DesignParameters {
  return { ...defaultParameters, designKind: 'stand', quality: 'draft', ...overrides };
}

function vertices(solid: Manifold): number[][] {
  const mesh = solid.getMesh();
  const points: number[][] = [];
  for (let i = 0; i < mesh.vertProperties.length; i += mesh.numProp) {
    points.push([mesh.vertProperties[i], mesh.vertProperties[i + 1], mesh.vertProperties[i + 2]]);
  }
  return points;
}

function range(values: number[]): [number, number] {
  return [Math.min(...values), Math.max(...values)];
}

describe('buildStand', () => {
  it.each([
    ['circle', 'raised'],
    ['circle', 'engraved'],
    ['square', 'raised'],
    ['square', 'engraved'],
    ['octagon', 'raised'],
    ['octagon', 'engraved'],
  ] as const)('a %s base with a %s label is one closed piece standing on z = 0', (standBaseShape, standTextOperation) => {
    const parameters = stand({ standBaseShape, standTextOperation });
    const registry = new MaterialRegistry();
    const result = finishMesh(buildStand(kernel, parameters, registry), parameters, registry, performance.now(), 'y');
    expect(result.stats).toMatchObject({ watertight: true, components: 1, genus: 0 });
    const fileZ: number[] = [];
    const turned = exportPositions(result);
    for (let i = 2; i < turned.length; i += 3) fileZ.push(turned[i]);
    const [bottom, top] = range(fileZ);
    expect(bottom).toBeCloseTo(0, 4);
    expect(top).toBeCloseTo(parameters.standHeight, 4);
    const materials = new Set(result.triangleMaterials);
    expect(materials).toEqual(new Set([0, 2]));
  });

  it('is turned Y up with the label facing +Z', () => {
    const parameters = stand({ standBaseShape: 'square', standTextOperation: 'raised', standTextDepth: 0.8 });
    const solid = buildStand(kernel, parameters, new MaterialRegistry());
    const { min, max } = solid.boundingBox();
    solid.delete();
    expect(min[1]).toBeCloseTo(0, 6);
    expect(max[1]).toBeCloseTo(22, 6);
    expect(max[2]).toBeCloseTo(43.8, 6);
    expect(min[2]).toBeCloseTo(-43, 6);
  });

  it('leaves a blank label out: base and socket only', () => {
    const blank = buildStand(kernel, stand({ standText: '  \n ' }), new MaterialRegistry());
    const registry = new MaterialRegistry();
    const plain = finishMesh(blank, stand(), registry, 0, 'y');
    expect(new Set(plain.triangleMaterials)).toEqual(new Set([0]));
    expect(buildStandLabel(kernel, stand({ standText: '   ' }))).toBeNull();
  });

  it.each(['circle', 'square', 'octagon'] as const)(
    'cuts a raised label taller than a %s base off at its bottom and top faces, on the front',
    (standBaseShape) => {
      // One bitmap glyph scaled to 30 wide stands 70 tall on a base 22 high.
      const parameters = stand({ standBaseShape, standText: 'I', standTextSize: 30, standTextOperation: 'raised' });
      const registry = new MaterialRegistry();
      const result = finishMesh(buildStand(kernel, parameters, registry), parameters, registry, 0, 'y');
      expect(result.stats).toMatchObject({ watertight: true, components: 1 });
      const turned = exportPositions(result);
      const materials = result.triangleMaterials;
      const labelY: number[] = [];
      const fileZ: number[] = [];
      for (let i = 0; i < turned.length; i += 3) fileZ.push(turned[i + 2]);
      for (let t = 0; t < materials.length; t++) {
        if (materials[t] !== 2) continue;
        for (let c = 0; c < 3; c++) labelY.push(turned[3 * result.indices[3 * t + c] + 1]);
      }
      expect(range(fileZ)[0]).toBeCloseTo(0, 4);
      expect(range(fileZ)[1]).toBeCloseTo(parameters.standHeight, 4);
      // The label's faces all lie on the front half, toward −Y in the file.
      expect(labelY.length).toBeGreaterThan(0);
      expect(range(labelY)[1]).toBeLessThan(0);
    },
  );

  it('seats a label past the flats of a large round base at draft: every raised glyph stays on', () => {
    // The 40 flats of a 320 mm base lie up to 0.49 mm inside its radius.
    const parameters = stand({ standBaseSize: 320, standBallDiameter: 240, standText: 'HELLO WORLD', standTextOperation: 'raised', standTextSize: 60 });
    const flats = 160 * (1 - Math.cos(Math.PI / 40));
    expect(standLabelSpan(parameters)).toEqual({ out: 0.8, inward: flats + 0.1 });
    expect(standLabelSpan({ ...parameters, standBaseShape: 'square' })).toEqual({ out: 0.8, inward: 0.32 });
    expect(standLabelSpan({ ...parameters, standBaseSize: 86 })).toEqual({ out: 0.8, inward: 0.32 });
    // A cut 0.3 deep would miss the middles of the flats.
    expect(standLabelSpan({ ...parameters, standTextOperation: 'engraved', standTextDepth: 0.3 }).inward).toBeCloseTo(flats + 0.1, 9);
    expect(standLabelSpan({ ...parameters, standTextOperation: 'engraved' })).toEqual({ out: 0.32, inward: 0.8 });
    const solid = buildStand(kernel, parameters, new MaterialRegistry());
    const parts = solid.decompose();
    expect(parts.length).toBe(1);
    for (const part of parts) part.delete();
    solid.delete();
  });
});

describe('buildStandBase', () => {
  it.each(['square', 'octagon', 'circle'])('a %s base of 60 stands on z = 0, 60 across', (shape) => {
    const base = buildStandBase(kernel, stand({ standBaseShape: shape as DesignParameters['standBaseShape'], standBaseSize: 60, standHeight: 10 }));
    const { min, max } = base.boundingBox();
    base.delete();
    expect(max[0] - min[0]).toBeCloseTo(60, 4);
    expect(max[1] - min[1]).toBeCloseTo(60, 4);
    expect(min[2]).toBeCloseTo(0, 6);
    expect(max[2]).toBeCloseTo(10, 6);
  });

  it('turns the octagon so that its corners lie at 22.5° + k·45° on the circumradius', () => {
    const base = buildStandBase(kernel, stand({ standBaseShape: 'octagon', standBaseSize: 86 }));
    const corners = vertices(base);
    base.delete();
    for (const [x, y] of corners) {
      expect(Math.hypot(x, y)).toBeCloseTo(46.5429, 3);
      const degrees = (Math.atan2(y, x) * 180) / Math.PI;
      const steps = (degrees - 22.5) / 45;
      expect(Math.abs(steps - Math.round(steps))).toBeLessThan(1e-6);
    }
  });

  it('builds other shapes as the circle of the quality segments', () => {
    const other = buildStandBase(kernel, stand({ standBaseShape: 'wedge' as DesignParameters['standBaseShape'] }));
    const circle = buildStandBase(kernel, stand({ standBaseShape: 'circle' }));
    expect(other.numVert()).toBe(circle.numVert());
    expect(other.volume()).toBeCloseTo(circle.volume(), 6);
    other.delete();
    circle.delete();
  });
});

describe('buildStandLabel', () => {
  it.each([
    ['raised', 42.68, 43.8],
    ['engraved', 42.2, 43.32],
  ] as const)('a %s label on a round base of 86 spans the radii %d … %d', (standTextOperation, inner, outer) => {
    const label = buildStandLabel(kernel, stand({ standTextOperation, standTextDepth: 0.8 }))!;
    const radii = vertices(label).map(([x, y]) => Math.hypot(x, y));
    label.delete();
    const [low, high] = range(radii);
    expect(low).toBeCloseTo(inner, 5);
    expect(high).toBeCloseTo(outer, 5);
  });

  it.each([
    ['raised', -43.8, -42.68],
    ['engraved', -43.32, -42.2],
  ] as const)('a %s label lies flat on the front face of a square base', (standTextOperation, front, back) => {
    const label = buildStandLabel(kernel, stand({ standBaseShape: 'square', standTextOperation, standTextDepth: 0.8 }))!;
    const { min, max } = label.boundingBox();
    label.delete();
    expect(min[1]).toBeCloseTo(front, 5);
    expect(max[1]).toBeCloseTo(back, 5);
    // Centred on the front at 0.43 of the height.
    expect((min[2] + max[2]) / 2).toBeCloseTo(0.43 * 22, 5);
    expect((min[0] + max[0]) / 2).toBeCloseTo(0, 5);
  });

  it('wraps a wide label round the side of a circle: 70.52 mm cover 1.64 rad', () => {
    const label = buildStandLabel(kernel, stand({ standTextSize: 100 }))!;
    const angles = vertices(label).map(([x, y]) => Math.atan2(x, -y));
    label.delete();
    const [from, to] = range(angles);
    expect(to - from).toBeCloseTo(70.52 / 43, 4);
    expect(from).toBeCloseTo(-(to), 6);
  });

  it.each([
    ['square', 100, 70.52],
    ['square', 20, 20],
    // Octagons keep the label on their front face, n·tan(π/8) = 35.62 wide.
    ['octagon', 100, 0.82 * 86 * Math.tan(Math.PI / 8)],
    ['octagon', 20, 20],
  ] as const)('caps the label on a %s base: size %d gives %d wide', (standBaseShape, standTextSize, width) => {
    const parameters = stand({ standBaseShape, standTextSize });
    expect(Math.min(standTextSize, standLabelWidthLimit(parameters))).toBeCloseTo(width, 6);
    const label = buildStandLabel(kernel, parameters)!;
    const { min, max } = label.boundingBox();
    label.delete();
    expect(max[0] - min[0]).toBeCloseTo(width, 4);
  });
});

describe('socket', () => {
  it.each([
    // standHeight, standBallDiameter, standSocketDepth → depth built
    [22, 72, 8, 8],
    [6, 20, 60, 4.8],
    [22, 10, 30, 5],
    [1.5, 72, 8, 1],
  ])('height %d, ball %d, socket %d: %d deep', (standHeight, standBallDiameter, depth, built) => {
    expect(standSocketDepth({ standHeight, standBallDiameter, standSocketDepth: depth })).toBeCloseTo(built, 9);
  });

  it('never cuts through the bottom, however deep the record asks for', () => {
    // As asked, the socket would reach 2 mm below the bottom.
    const parameters = stand({ standHeight: 6, standBallDiameter: 40, standSocketDepth: 8, standClearance: 0, standText: '' });
    const solid = buildStand(kernel, parameters, new MaterialRegistry());
    expect(solid.genus()).toBe(0);
    const { min } = solid.boundingBox();
    expect(min[1]).toBeCloseTo(0, 6);
    // The base less a spherical cap 4.8 deep of radius 20.
    const base = buildStandBase(kernel, parameters);
    const cap = (Math.PI * 4.8 ** 2 * (3 * 20 - 4.8)) / 3;
    expect((base.volume() - solid.volume()) / cap).toBeCloseTo(1, 1);
    base.delete();
    solid.delete();
  });

  it('sets the socket sphere of the ball radius plus clearance into the top face', () => {
    const parameters = stand({ standClearance: 0.6, standText: '' });
    const solid = buildStand(kernel, parameters, new MaterialRegistry());
    const base = buildStandBase(kernel, parameters);
    const rs = 36.6;
    const cap = (Math.PI * 8 ** 2 * (3 * rs - 8)) / 3;
    expect((base.volume() - solid.volume()) / cap).toBeCloseTo(1, 1);
    base.delete();
    solid.delete();
  });
});

describe('a ball far larger than the base', () => {
  // A 30 mm base 40 high under a 200 mm ball: the socket, 38.8 deep, would open 120 mm wide.
  type Shape = DesignParameters['standBaseShape'];
  const large = (standBaseShape: Shape, standTextOperation: DesignParameters['standTextOperation']) =>
    stand({ standBaseShape, standTextOperation, standBaseSize: 30, standHeight: 40, standBallDiameter: 200, standSocketDepth: 38.8, standText: 'ACE' });

  it.each([
    ['circle', 'raised'],
    ['circle', 'engraved'],
    ['octagon', 'raised'],
    ['octagon', 'engraved'],
    ['square', 'engraved'],
  ] as const)('refuses a %s base with a %s label, naming what to change', (shape, operation) => {
    expect(() => buildStand(kernel, large(shape, operation), new MaterialRegistry())).toThrow(new Error(socketTooWideMessage));
  });

  it.each(['circle', 'octagon', 'square'] as const)('builds a %s base whose socket leaves the least rim: full height, label on', (shape) => {
    // Ball 60, clearance 0: a socket 3.5 deep opens sqrt(3.5 · 56.5) ≈ 14.06 wide of the 15.06 half-width.
    const n = 2 * (Math.sqrt(3.5 * 56.5) + leastSocketRim);
    const parameters = stand({ standBaseShape: shape, standBaseSize: n, standHeight: 20, standBallDiameter: 60, standClearance: 0, standSocketDepth: 3.5, standText: 'ACE', standTextOperation: 'raised' });
    expect(socketOpeningRadius(parameters)).toBeCloseTo(n / 2 - leastSocketRim, 9);
    const registry = new MaterialRegistry();
    const result = finishMesh(buildStand(kernel, parameters, registry), parameters, registry, 0, 'y');
    expect(result.stats.dimensions[1]).toBeCloseTo(20, 4);
    expect(new Set(result.triangleMaterials)).toEqual(new Set([0, 2]));
    expect(result.stats.components).toBe(1);
  });

  // A square 40 across and 20 high under a 60 mm ball, socket 8 deep: it opens 20.4 wide, past the
  // sides but inside the corners, and dips to 19.64 at the middle of the front.
  it.each([
    ['builds it round a small label: corners full height, label whole', 'ACE', 10, true],
    ['refuses it when the dip reaches into a label as tall as the base', 'A', 32.8, false],
  ] as const)('%s', (_, standText, standTextSize, builds) => {
    const parameters = stand({ standBaseShape: 'square', standBaseSize: 40, standHeight: 20, standBallDiameter: 60, standClearance: 0, standSocketDepth: 8, standText, standTextSize, standTextOperation: 'raised' });
    const registry = new MaterialRegistry();
    if (!builds) {
      expect(() => buildStand(kernel, parameters, registry)).toThrow(new Error(socketTooWideMessage));
      return;
    }
    const result = finishMesh(buildStand(kernel, parameters, registry), parameters, registry, 0, 'y');
    expect(result.stats.dimensions[1]).toBeCloseTo(20, 4);
    expect(result.stats.components).toBe(1);
    expect(new Set(result.triangleMaterials)).toEqual(new Set([0, 2]));
  });
});
