import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold } from 'manifold-3d';
import { loadMeshKernel, type MeshKernel } from './kernel';
import {
  chain,
  consume,
  keepParts,
  largestPart,
  placeAlong,
  solidFromMesh,
  sphereAt,
  spikeBetween,
  strutBetween,
  subtractSolid,
  unionAll,
  withSolids,
  type KernelObject,
  type TriangleMesh,
} from './solids';
import { isReleased } from './testing/solid-checks';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function apply(m: number[], p: number[]): number[] {
  return [0, 1, 2].map((r) => m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]);
}

function expectClose(actual: number[], expected: number[], digits = 9) {
  actual.forEach((v, i) => expect(v).toBeCloseTo(expected[i], digits));
}

describe('placeAlong', () => {
  it.each([
    [[0, 0, 1], [0, 0, 1]],
    [[1, 0, 0], [1, 0, 0]],
    [[0, -3, 0], [0, -1, 0]],
    [[1, 2, 2], [1 / 3, 2 / 3, 2 / 3]],
    [[0, 0, -1], [0, 0, -1]],
  ])('turns +Z onto %j', (direction, expected) => {
    const m = placeAlong(direction, [0, 0, 0]);
    expectClose(apply(m, [0, 0, 1]), expected);
  });

  it('turns half round Y for straight down', () => {
    const m = placeAlong([0, 0, -2], [1, 2, 3]);
    expectClose(apply(m, [1, 0, 0]), [0, 2, 3]);
    expectClose(apply(m, [0, 1, 0]), [1, 3, 3]);
  });

  it('only moves for the zero direction', () => {
    expect(placeAlong([0, 0, 0], [4, 5, 6])).toEqual([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1]);
  });

  it('keeps unit scale', () => {
    const m = placeAlong([0.3, -0.2, 0.9], [0, 0, 0]);
    for (const axis of [[1, 0, 0], [0, 1, 0], [0, 0, 1]]) {
      expect(Math.hypot(...apply(m, axis))).toBeCloseTo(1, 12);
    }
  });
});

describe('placed solids', () => {
  it('puts a strut from a to b with the radius at a and the end radius at b', () => {
    const strut = strutBetween(kernel, [1, 2, 3], [1, 2, 13], 2, 32, 1);
    try {
      const box = strut.boundingBox();
      expectClose(box.min as number[], [-1, 0, 3], 6);
      expectClose(box.max as number[], [3, 4, 13], 6);
      // A frustum of height 10 between radii 2 and 1, close to its analytic volume.
      expect(strut.volume()).toBeCloseTo(((Math.PI * 10) / 3) * (4 + 2 + 1), -0.5);
      const near = strut.trimByPlane([0, 0, -1], -4).boundingBox();
      expect(near.max[0] - near.min[0]).toBeGreaterThan(3.6);
    } finally {
      strut.delete();
    }
  });

  it('puts a spike with its base at a and its tip at b', () => {
    const spike = spikeBetween(kernel, [0, 0, 0], [5, 0, 0], 1, 24);
    try {
      const box = spike.boundingBox();
      expect(box.min[0]).toBeCloseTo(0, 6);
      expect(box.max[0]).toBeCloseTo(5, 6);
      expect(box.max[1]).toBeCloseTo(1, 2);
    } finally {
      spike.delete();
    }
  });

  it('moves a sphere to its centre', () => {
    const sphere = sphereAt(kernel, [10, -4, 2], 3, 24);
    try {
      const box = sphere.boundingBox();
      expectClose(box.min as number[], [7, -7, -1], 6);
      expectClose(box.max as number[], [13, -1, 5], 6);
    } finally {
      sphere.delete();
    }
  });
});

describe('ownership', () => {
  it('subtractSolid releases both inputs', () => {
    const a = kernel.Manifold.cube([4, 4, 4], true);
    const b = kernel.Manifold.cube([2, 2, 8], true);
    const result = subtractSolid(a, b);
    expect(isReleased(a) && isReleased(b)).toBe(true);
    expect(result.volume()).toBeCloseTo(64 - 16, 6);
    result.delete();
  });

  it('unionAll unites and releases every input', () => {
    const parts = [0, 1, 2].map((i) => kernel.Manifold.cube([1, 1, 1]).translate([i * 2, 0, 0]));
    const union = unionAll(kernel, parts);
    expect(parts.every(isReleased)).toBe(true);
    expect(union.volume()).toBeCloseTo(3, 9);
    union.delete();
  });

  it('unionAll returns a single solid itself without looking at it', () => {
    const only = kernel.Manifold.cube([1, 1, 1]);
    expect(unionAll(kernel, [only])).toBe(only);
    only.delete();
  });

  it('unionAll refuses an empty list', () => {
    expect(() => unionAll(kernel, [])).toThrow(new Error('The selected settings produced no printable geometry.'));
  });

  it('unionAll reports a failed union with its status word and frees everything', () => {
    const released: string[] = [];
    const fake = (name: string, status = 'NoError') =>
      ({ delete: () => released.push(name), status: () => status }) as unknown as Manifold;
    const fakeKernel = {
      Manifold: { union: () => fake('union', 'NotManifold') },
    } as unknown as MeshKernel;
    expect(() => unionAll(fakeKernel, [fake('a'), fake('b')])).toThrow(
      new Error('Geometry union failed: NotManifold'),
    );
    expect(released.sort()).toEqual(['a', 'b', 'union']);
  });

  it('chain releases every intermediate solid', () => {
    const start = kernel.Manifold.sphere(2, 16);
    let middle: Manifold | undefined;
    const end = chain(
      start,
      (s) => (middle = s.translate([1, 0, 0])),
      (s) => s.scale(2),
    );
    expect(isReleased(start)).toBe(true);
    expect(isReleased(middle!)).toBe(true);
    expect(end.boundingBox().max[0]).toBeCloseTo(6, 6);
    end.delete();
  });

  it('consume releases its inputs when the step throws', () => {
    const solid = kernel.Manifold.cube([1, 1, 1]);
    expect(() =>
      consume(solid, () => {
        throw new Error('boom');
      }),
    ).toThrow('boom');
    expect(isReleased(solid)).toBe(true);
  });

  it('withSolids hands back the returned object and releases the rest, each once', () => {
    const deletes = new Map<string, number>();
    const object = (name: string): KernelObject => ({ delete: () => deletes.set(name, (deletes.get(name) ?? 0) + 1) });
    const kept = withSolids((scope) => {
      const a = scope.track(object('a'));
      scope.track(a);
      scope.track(object('b'));
      return scope.track(object('kept'));
    });
    expect(Object.fromEntries(deletes)).toEqual({ a: 1, b: 1 });
    kept.delete();
    expect(deletes.get('kept')).toBe(1);
  });

  describe('solidFromMesh', () => {
    const cubeMesh = () => {
      const cube = kernel.Manifold.cube([1, 2, 3]);
      const mesh = cube.getMesh();
      cube.delete();
      return { vertProperties: mesh.vertProperties, triVerts: mesh.triVerts };
    };
    /** Counts the kernel solids released while `body` runs. */
    const releasesDuring = (body: () => void): number => {
      const proto = Object.getPrototypeOf(kernel.Manifold.prototype) as { delete(this: Manifold): void };
      const original = proto.delete;
      let count = 0;
      proto.delete = function (this: Manifold) {
        count++;
        original.call(this);
      };
      try {
        body();
      } finally {
        proto.delete = original;
      }
      return count;
    };
    const open = () => {
      const mesh = cubeMesh();
      return { ...mesh, triVerts: mesh.triVerts.slice(3) };
    };

    it.each([
      ['a refused mesh raises its status text', open, (m: TriangleMesh) => expect(() => solidFromMesh(kernel, m)).toThrow(/^Not manifold$/)],
      ['a refused mesh gives null when a check is given', open, (m: TriangleMesh) => expect(solidFromMesh(kernel, m, () => true)).toBeNull()],
      ['a solid the check turns down gives null', cubeMesh, (m: TriangleMesh) => expect(solidFromMesh(kernel, m, (s) => s.volume() > 7)).toBeNull()],
    ])('%s, and the refused solid is released', (_, mesh, run) => {
      const input = mesh();
      expect(releasesDuring(() => run(input))).toBe(1);
    });

    /** A kernel whose solid class raises what the real one raises for some meshes: its C++ exception (a number) or a trap. */
    const raising = (raised: unknown) => {
      class Raising {
        constructor() {
          throw raised;
        }
      }
      return { Manifold: { prototype: Object.create(Raising.prototype) }, Mesh: class {} } as unknown as MeshKernel;
    };
    const trap = new WebAssembly.RuntimeError('unreachable');
    it.each([
      ['an exception of the kernel gives null when a check is given', 5243880, true, null],
      ['an exception of the kernel is raised without a check', 5243880, false, 5243880],
      ['a trap is raised even with a check', trap, true, trap],
    ] as const)('%s', (_, raised, checked, outcome) => {
      const run = () => (checked ? solidFromMesh(raising(raised), cubeMesh(), () => true) : solidFromMesh(raising(raised), cubeMesh()));
      if (outcome === null) expect(run()).toBeNull();
      else expect(run).toThrow(outcome as never);
    });

    it('builds the same solid from the module or from one of its solids', () => {
      const fromModule = solidFromMesh(kernel, cubeMesh());
      const fromSolid = solidFromMesh(fromModule, cubeMesh(), (s) => s.volume() > 5)!;
      expect([fromModule.volume(), fromSolid.volume()]).toEqual([6, 6]);
      expect(fromSolid.getMesh().triVerts).toEqual(fromModule.getMesh().triVerts);
      fromModule.delete();
      fromSolid.delete();
    });
  });
});

describe('keepParts', () => {
  /**
   * Three solids side by side along X: a hollow ball (radius 10, cavity 8) at the origin, a hollow
   * ball (4, cavity 3) at x = 30, a small ball (2) at x = 50; their decomposition lists five parts.
   */
  function threeSolids(): Manifold {
    const hollow = (r: number, inner: number, x: number) =>
      chain(subtractSolid(kernel.Manifold.sphere(r, 32), kernel.Manifold.sphere(inner, 32)), (s) => s.translate([x, 0, 0]));
    return unionAll(kernel, [hollow(10, 8, 0), hollow(4, 3, 30), sphereAt(kernel, [50, 0, 0], 2, 32)]);
  }
  const centreX = (part: Manifold) => (part.boundingBox().min[0] + part.boundingBox().max[0]) / 2;

  /** The part x-centres and signs of volume of what was kept, sorted. */
  function keptParts(solid: Manifold): string[] {
    return withSolids((scope) =>
      scope
        .trackAll(solid.decompose())
        .map((part) => `${Math.round(centreX(part))}${part.volume() > 0 ? '+' : '-'}`)
        .sort(),
    );
  }

  it.each([
    ['the two hollow balls, each with its own cavity', [0, 30], ['0+', '0-', '30+', '30-']],
    ['the large ball and the small one: the cavity of the dropped ball goes with it', [0, 50], ['0+', '0-', '50+']],
  ])('keeps %s, joined or cut alike', (_, centres, expected) => {
    for (const rebuild of [{ join: true as const }, { cut: kernel }]) {
      const solid = threeSolids();
      const whole = solid.volume();
      const kept = keepParts(solid, (parts, volumes) =>
        parts.map((_, i) => i).filter((i) => volumes[i] > 0 && centres.includes(Math.round(centreX(parts[i])))),
      rebuild);
      expect(isReleased(solid) || kept.solid === solid).toBe(true);
      expect(keptParts(kept.solid)).toEqual(expected);
      expect(kept.wholeVolume).toBeCloseTo(whole, 6);
      expect(kept.droppedVolume).toBeCloseTo(whole - kept.solid.volume(), 3);
      kept.solid.delete();
    }
  });

  /** A 40 mm block holding a 5 mm ball of void at the origin and a 2 mm one at x = 12. */
  function blockWithPockets(): Manifold {
    const block = kernel.Manifold.cube([40, 40, 40], true);
    return subtractSolid(block, unionAll(kernel, [sphereAt(kernel, [0, 0, 0], 5, 32), sphereAt(kernel, [12, 0, 0], 2, 32)]));
  }

  it.each([
    ['keeps the cavity about the point and fills the other', [0, 0, 0], ['0+', '0-']],
    ['fills every cavity when none holds the point', [15, 15, 15], ['0+']],
  ] as [string, [number, number, number], string[]][])('%s, asked for the hollow about a point', (_, point, expected) => {
    const solid = blockWithPockets();
    const centreCavity = Math.min(...withSolids((scope) => scope.trackAll(solid.decompose()).map((part) => part.volume())));
    const kept = keepParts(solid, (_, vs) => [largestPart(vs)!], { join: true, hollowAround: point });
    expect(keptParts(kept.solid)).toEqual(expected);
    // The filled pockets' volume is the block's again: the mesh is otherwise the same.
    expect(kept.solid.volume()).toBeCloseTo(40 ** 3 + (expected.includes('0-') ? centreCavity : 0), 3);
    expect(kept.droppedVolume).toBeCloseTo(0, 6);
    kept.solid.delete();
  });

  it.each([
    ['no choice', () => null],
    ['an empty choice', () => []],
  ])('gives the solid back as it is for %s', (_, choose) => {
    const solid = threeSolids();
    const kept = keepParts(solid, choose);
    expect(kept.solid).toBe(solid);
    expect(kept.droppedVolume).toBe(0);
    solid.delete();
  });
});
