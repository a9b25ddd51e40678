import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { kernelHeapBytes, kernelStatusText, loadMeshKernel, type MeshKernel } from './kernel';
import {
  collectWarnings,
  countOpenEdges,
  extractNormals,
  extractPositions,
  finishMesh,
  keepLargestComponent,
  meshDimensions,
  noGeometryMessage,
  separatedPiecesMessage,
  thinFeatureWarning,
  warningTexts,
} from './finish';
import { MaterialRegistry, materialsFromRuns, tagMaterial } from './materials';
import { sphereAt, subtractSolid, unionAll } from './solids';
import { isReleased } from './testing/solid-checks';
import { weldCheck } from './testing/weld-check';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

const ball = (changes: Partial<DesignParameters> = {}): DesignParameters => ({ ...defaultParameters, ...changes });

/** Volume of a kernel sphere of radius r and n segments, from its own mesh. */
function polyhedronVolume(r: number, segments: number): number {
  const sphere = kernel.Manifold.sphere(r, segments);
  const volume = sphere.volume();
  sphere.delete();
  return volume;
}

describe('finishMesh', () => {
  it('keeps the cavity of a hollow ball', () => {
    const registry = new MaterialRegistry();
    const shell = subtractSolid(
      tagMaterial(kernel.Manifold.sphere(20, 72), registry, 'body'),
      kernel.Manifold.sphere(18, 72),
    );
    const result = finishMesh(shell, ball({ wallThickness: 2 }), registry, performance.now());
    const expected = polyhedronVolume(20, 72) - polyhedronVolume(18, 72);
    expect(result.stats.volume).toBeCloseTo(expected, 3);
    // Close to the analytic shell too: 4/3 π (20³ − 18³).
    expect(Math.abs(result.stats.volume / ((4 / 3) * Math.PI * (20 ** 3 - 18 ** 3)) - 1)).toBeLessThan(0.01);
    expect(result.stats.components).toBe(1);
    expect(result.stats.componentVolumes).toHaveLength(1);
    expect(result.stats.genus).toBe(-1);
    expect(result.stats.watertight).toBe(true);
    expect(isReleased(shell)).toBe(true);
  });

  it('measures a solid ball against the analytic volume', () => {
    const registry = new MaterialRegistry();
    const solid = tagMaterial(kernel.Manifold.sphere(36, 112), registry, 'body');
    const { stats, positions, indices, triangleMaterials } = finishMesh(solid, ball(), registry, performance.now() - 5);
    expect(Math.abs(stats.volume / ((4 / 3) * Math.PI * 36 ** 3) - 1)).toBeLessThan(0.005);
    expect(stats.components).toBe(1);
    expect(stats.componentVolumes[0]).toBeCloseTo(stats.volume, 6);
    expect(stats.vertices).toBe(positions.length / 3);
    expect(stats.triangles).toBe(indices.length / 3);
    expect(triangleMaterials.length).toBe(stats.triangles);
    stats.dimensions.forEach((d) => expect(d).toBeCloseTo(72, 1));
    expect(stats.buildTimeMs).toBeGreaterThanOrEqual(5);
    expect(stats.nonManifoldEdges).toBe(0);
    expect(stats.warnings).toEqual([]);
  });

  it('keeps the first listed of two equal parts', () => {
    const a = kernel.Manifold.cube([2, 2, 2]);
    const b = kernel.Manifold.cube([2, 2, 2]).translate([10, 0, 0]);
    const both = unionAll(kernel, [a, b]);
    const parts = both.decompose();
    const firstX = parts[0].boundingBox().min[0];
    parts.forEach((p) => p.delete());
    const kept = keepLargestComponent(both);
    expect(kept.boundingBox().min[0]).toBeCloseTo(firstX, 9);
    expect(kept.volume()).toBeCloseTo(8, 9);
    kept.delete();
  });

  it.each([
    ['an empty solid', () => subtractSolid(kernel.Manifold.cube([1, 1, 1], true), kernel.Manifold.cube([3, 3, 3], true))],
    [
      'a solid flattened to no volume',
      () => {
        const cube = kernel.Manifold.cube([2, 2, 2], true);
        const flat = cube.scale([1, 1, 0]);
        cube.delete();
        return flat;
      },
    ],
  ])('refuses %s instead of reporting it', (_, make) => {
    const nothing = make();
    expect(() => finishMesh(nothing, ball(), new MaterialRegistry(), 0)).toThrow(new Error(noGeometryMessage));
    expect(isReleased(nothing)).toBe(true);
  });

  it('reports a bad final status with the status word and releases the solid', () => {
    let released = 0;
    const broken = {
      decompose: () => [],
      status: () => 'NotManifold',
      delete: () => released++,
    } as unknown as Manifold;
    expect(() => finishMesh(broken, ball(), new MaterialRegistry(), 0)).toThrow(
      new Error('Geometry kernel returned NotManifold.'),
    );
    expect(released).toBe(1);
  });

  it('gives cut faces the cutter material in both meshes', () => {
    const registry = new MaterialRegistry();
    const body = tagMaterial(kernel.Manifold.sphere(20, 48), registry, 'body');
    const groove = tagMaterial(kernel.Manifold.cube([4, 60, 60], true).translate([20, 0, 0]), registry, 'detail');
    const result = finishMesh(subtractSolid(body, groove), ball(), registry, 0);
    const count = (list: Uint8Array, value: number) => list.reduce((n, m) => n + (m === value ? 1 : 0), 0);
    expect(count(result.triangleMaterials, 1)).toBeGreaterThan(0);
    expect(count(result.triangleMaterials, 0)).toBeGreaterThan(0);
    expect([...result.previewTriangleMaterials]).toEqual([...result.triangleMaterials]);
    // Every detail triangle is on the flat cut at x = 18.
    for (let t = 0; t < result.triangleMaterials.length; t++) {
      if (result.triangleMaterials[t] !== 1) continue;
      for (let i = 0; i < 3; i++) expect(result.positions[result.indices[3 * t + i] * 3]).toBeCloseTo(18, 4);
    }
  });

  it('hands out lists that own exactly their buffers', () => {
    const registry = new MaterialRegistry();
    const result = finishMesh(kernel.Manifold.cube([2, 3, 4], true), ball(), registry, 0);
    const lists = [
      result.positions,
      result.indices,
      result.previewPositions,
      result.previewIndices,
      result.previewNormals,
      result.triangleMaterials,
      result.previewTriangleMaterials,
    ];
    for (const list of lists) {
      expect(list.byteOffset).toBe(0);
      expect(list.buffer.byteLength).toBe(list.byteLength);
    }
    expect(new Set(lists.map((l) => l.buffer)).size).toBe(7);
    expect(result.previewPositions.length).toBe(24 * 3);
    expect(result.exportUpAxis).toBeUndefined();
  });

  it('echoes colours and the up axis of a stand', () => {
    const registry = new MaterialRegistry();
    const parameters = ball({ designKind: 'stand', ballColor: '#123456', detailColor: '#abcdef', markingColor: '#000001', colorMode: 'single' });
    const result = finishMesh(kernel.Manifold.cube([2, 2, 2]), parameters, registry, 0, 'y');
    expect([result.color, result.detailColor, result.markingColor, result.colorMode, result.exportUpAxis]).toEqual([
      '#123456',
      '#abcdef',
      '#000001',
      'single',
      'y',
    ]);
    expect(Object.keys(result)).toEqual([
      'positions',
      'indices',
      'previewPositions',
      'previewIndices',
      'previewNormals',
      'triangleMaterials',
      'previewTriangleMaterials',
      'color',
      'detailColor',
      'markingColor',
      'colorMode',
      'exportUpAxis',
      'stats',
    ]);
  });

  // Each sentence only where the design builds with that width, naming the control that sets it.
  const thin = { wallThickness: 0.6, featureWidth: 0.6, seamWidth: 0.6 } as const;
  it.each([
    ['a shell at 0.8 mm', { mode: 'shell', pattern: 'dots', wallThickness: 0.8, featureWidth: 0.8 }, []],
    ['a thin shell without pattern', { ...thin, mode: 'shell', pattern: 'none' }, [warningTexts.thinWall]],
    ['a thin solid ball without pattern', { ...thin, mode: 'solid', pattern: 'none', seamPattern: 'tennis' }, []],
    ['a solid ball of thin dots', { ...thin, mode: 'solid', pattern: 'dots' }, [thinFeatureWarning('Feature width')]],
    ['a solid ball of thin cell gaps', { ...thin, mode: 'solid', pattern: 'hexagons' }, [thinFeatureWarning('Cell gap')]],
    ['a lattice of thin struts', { ...thin, mode: 'lattice', pattern: 'triangles' }, [thinFeatureWarning('Strut thickness')]],
    ['a lattice kept without pattern', { ...thin, mode: 'lattice', pattern: 'none' }, [thinFeatureWarning('Strut thickness')]],
    ['a thin shell of small holes', { ...thin, mode: 'perforated', pattern: 'dots' }, [warningTexts.thinWall, thinFeatureWarning('Hole diameter')]],
    ['a perforated football shell of wide ribs on thin bands', { ...thin, mode: 'perforated', pattern: 'hexagons', seamPattern: 'football', featureWidth: 2 }, [warningTexts.thinWall, thinFeatureWarning('Band thickness')]],
    ['a stand with tiny sizes', { ...thin, designKind: 'stand', standHeight: 1, standBaseSize: 1, standTextDepth: 0.1 }, []],
  ] as const)('warnings of %s', (_name, changes, expected) => {
    const result = finishMesh(kernel.Manifold.cube([1, 1, 1]), ball(changes as Partial<DesignParameters>), new MaterialRegistry(), 0);
    expect(result.stats.warnings).toEqual(expected);
  });

  it('releases every solid: many builds leave the kernel heap where it was', () => {
    const build = () => {
      const registry = new MaterialRegistry();
      const body = tagMaterial(kernel.Manifold.sphere(20, 40), registry, 'body');
      const pits = [0, 1, 2, 3, 4, 5].map((i) => sphereAt(kernel, [20 * Math.cos(i), 20 * Math.sin(i), 0], 3, 24));
      const pitted = subtractSolid(body, tagMaterial(unionAll(kernel, pits), registry, 'detail'));
      finishMesh(pitted, ball(), registry, 0);
    };
    for (let i = 0; i < 10; i++) build();
    const before = kernelHeapBytes(kernel);
    for (let i = 0; i < 60; i++) build();
    expect(kernelHeapBytes(kernel)).toBe(before);
  });
});

describe('finishMesh: pieces left out', () => {
  /** A solid ball of radius 10 (48 segments) with the given solids beside it, united. */
  function ballWith(registry: MaterialRegistry, extras: Manifold[]): Manifold {
    return unionAll(kernel, [tagMaterial(kernel.Manifold.sphere(10, 48), registry, 'body'), ...extras]);
  }
  const ballVolume = () => polyhedronVolume(10, 48);
  const cube = (size: number, at: [number, number, number]) => kernel.Manifold.cube([size, size, size], true).translate(at);
  const sphereTriangles = (() => {
    let count = 0;
    return () => {
      if (count) return count;
      const sphere = kernel.Manifold.sphere(10, 48);
      count = sphere.getMesh().triVerts.length / 3;
      sphere.delete();
      return count;
    };
  })();

  it.each([
    ['twelve scraps of 0.002 mm³', () => Array.from({ length: 12 }, (_, i) => cube(0.126, [20 + i, 0, 0]))],
    ['a speck far below the component floor', () => [cube(1e-3, [20, 0, 0])]],
    ['a sliver of 0.1 mm³', () => [kernel.Manifold.cube([10, 2, 0.005], true).translate([0, 0, 15])]],
  ])('drops %s silently, without cutting the ball', (_, extras) => {
    const registry = new MaterialRegistry();
    const result = finishMesh(ballWith(registry, extras()), ball(), registry, 0);
    expect(result.stats.volume).toBeCloseTo(ballVolume(), 6);
    expect(result.stats.components).toBe(1);
    // The ball comes back as the kernel made it: not one triangle of a cut.
    expect(result.stats.triangles).toBe(sphereTriangles());
    expect(result.stats.warnings).toEqual([]);
  });

  it.each([
    ['a loose cube of 1.5 % of the volume', () => [cube(4, [20, 0, 0])]],
    ['the ball cut in two halves', () => []],
  ])('refuses %s with a sentence and releases the solid', (name, extras) => {
    const registry = new MaterialRegistry();
    const solid = name.startsWith('the ball cut')
      ? subtractSolid(kernel.Manifold.sphere(10, 48), kernel.Manifold.cube([0.5, 30, 30], true))
      : ballWith(registry, extras());
    expect(() => finishMesh(solid, ball(), registry, 0)).toThrow(new Error(separatedPiecesMessage));
    expect(isReleased(solid)).toBe(true);
  });

  /** A hollow ball (radius 20, wall 2) with a detail-tagged cavity, and solids inside its void. */
  function hollowWith(registry: MaterialRegistry, inside: Manifold[]): Manifold {
    const shell = subtractSolid(
      tagMaterial(kernel.Manifold.sphere(20, 48), registry, 'body'),
      tagMaterial(kernel.Manifold.sphere(18, 48), registry, 'detail'),
    );
    return unionAll(kernel, [shell, ...inside]);
  }
  const shellVolume = () => polyhedronVolume(20, 48) - polyhedronVolume(18, 48);

  it.each([
    ['a loose core inside its void', () => [kernel.Manifold.sphere(1.2, 24)]],
    ['a hollow core, its own cavity with it', () => [subtractSolid(kernel.Manifold.sphere(1.5, 24), kernel.Manifold.sphere(1, 24))]],
    ['a scrap outside', () => [cube(0.1, [30, 0, 0])]],
  ])('keeps a hollow ball and its cavity without %s', (_, inside) => {
    const registry = new MaterialRegistry();
    const result = finishMesh(hollowWith(registry, inside()), ball(), registry, 0);
    // Joined from their 32-bit meshes: the volume moves by the rounding only.
    expect(result.stats.volume).toBeCloseTo(shellVolume(), 2);
    expect(result.stats.components).toBe(1);
    expect(result.stats.componentVolumes).toHaveLength(1);
    expect(result.stats.genus).toBe(-1);
    expect(result.stats.watertight).toBe(true);
    // Both surfaces keep their materials: the outside body, the cavity's wall detail.
    const count = (m: number) => result.triangleMaterials.filter((x) => x === m).length;
    const sphereTris = result.stats.triangles / 2;
    expect([count(0), count(1), count(2)]).toEqual([sphereTris, sphereTris, 0]);
  });

  it('keeps the joined parts of a hollow ball with its runs', () => {
    const registry = new MaterialRegistry();
    const joined = keepLargestComponent(hollowWith(registry, [kernel.Manifold.sphere(1.2, 24)]));
    expect(joined.status()).toBe('NoError');
    expect(joined.decompose().map((part) => {
      const volume = part.volume();
      part.delete();
      return Math.sign(volume);
    })).toEqual([1, -1]);
    expect(new Set(materialsFromRuns(joined.getMesh(), registry))).toEqual(new Set([0, 1]));
    joined.delete();
  });

  it('moves apart what a file reader would weld into a pinch: two blocks touching along an edge', () => {
    const registry = new MaterialRegistry();
    // Two cubes meeting along one vertical edge, joined by a plate on top.
    const solid = unionAll(kernel, [
      kernel.Manifold.cube([1, 1, 1]),
      kernel.Manifold.cube([1, 1, 1]).translate([1, 1, 0]),
      kernel.Manifold.cube([2, 2, 0.5]).translate([0, 0, 1]),
    ]);
    const result = finishMesh(solid, ball(), registry, 0);
    expect(result.stats).toMatchObject({ watertight: true, nonManifoldEdges: 0, components: 1, warnings: [] });
    expect(weldCheck(result.positions, result.indices)).toMatchObject({
      vertices: result.positions.length / 3,
      degenerateTriangles: 0,
      openEdges: 0,
      pinchedEdges: 0,
      misorientedEdges: 0,
    });
  });
});

describe('finishing steps', () => {
  it.each([
    ['two triangles sharing one edge', [0, 1, 2, 2, 1, 3], 4],
    ['a closed tetrahedron', [0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0], 0],
    ['an edge used by four triangles', [0, 1, 2, 1, 0, 3, 0, 1, 4, 1, 0, 5], 1 + 8],
    ['an edge used three times', [0, 1, 2, 1, 0, 3, 0, 1, 4], 1 + 6],
    ['no triangles', [], 0],
  ])('counts open edges of %s', (_name, indices, expected) => {
    expect(countOpenEdges(new Uint32Array(indices))).toBe(expected);
  });

  it('counts the open edges of a kernel mesh with a face removed', () => {
    const cube = kernel.Manifold.cube([1, 1, 1]);
    const mesh = cube.getMesh();
    cube.delete();
    expect(countOpenEdges(mesh.triVerts)).toBe(0);
    expect(countOpenEdges(mesh.triVerts.subarray(3))).toBe(3);
  });

  it.each([
    [0.8, 0.8, true, 500000, []],
    [0.79, 0.8, true, 500000, [warningTexts.thinWall]],
    [0.8, 0.79, true, 500000, [thinFeatureWarning('Rib thickness')]],
    [0.8, 0.8, true, 500001, [warningTexts.dense]],
    [0.1, 0.1, false, 600000, [warningTexts.openEdges, warningTexts.thinWall, thinFeatureWarning('Rib thickness'), warningTexts.dense]],
  ])('collectWarnings(wall %d, ribs %d, %s, %d)', (wall, feature, watertight, triangles, expected) => {
    expect(collectWarnings({ wall, feature: { width: feature, label: 'Rib thickness' } }, watertight, triangles)).toEqual(expected);
  });

  it('measures dimensions and splits property channels', () => {
    expect(meshDimensions(new Float32Array([1, 2, 3, -1, 5, 3]))).toEqual([2, 3, 0]);
    const props = new Float32Array([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect([...extractPositions(props, 6)]).toEqual([1, 2, 3, 7, 8, 9]);
    expect([...extractNormals(props, 6)]).toEqual([4, 5, 6, 10, 11, 12]);
    expect(extractPositions(props, 3)).not.toBe(props);
  });
});

describe('kernel status texts', () => {
  it.each([
    ['NotManifold', 'Not manifold'],
    ['NonFiniteVertex', 'Non-finite vertex'],
    ['MissingPositionProperties', 'Less than three properties'],
    ['InvalidTangents', 'Invalid halfedge tangents'],
    ['Cancelled', 'Unknown error'],
    ['constructor', 'Unknown error'],
    ['Whatever', 'Unknown error'],
  ])('%s reads "%s"', (status, text) => {
    expect(kernelStatusText(status)).toBe(text);
  });
});
