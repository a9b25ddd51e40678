import { beforeAll, describe, expect, it } from 'vitest';
import type { Manifold, Mesh } from 'manifold-3d';
import type { CustomBand } from '../web/model/markings';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { applySeams, buildBandNetwork, seamBandRadii } from './bands';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { MaterialRegistry } from './materials';
import { seamNetwork } from './seam-curves';
import { buildLatticeStruts } from './lattice';
import { chooseNetwork } from './sphere-networks';
import { release, subtractSolid } from './solids';

function design(keys: Partial<DesignParameters>): DesignParameters {
  return { ...defaultParameters, ...keys };
}

const band = (fields: Partial<CustomBand> = {}): CustomBand => ({ id: 'b', rotation: 0, tilt: 0, curveAngle: 0, curvature: 50, ...fields });

const seamPatterns = ['tennis', 'baseball', 'basketball', 'volleyball', 'football', 'rugby', 'custom'] as const;

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

function measure(solid: Manifold) {
  const parts = solid.decompose();
  const box = solid.boundingBox();
  const result = { status: solid.status(), volume: solid.volume(), parts: parts.length, box };
  release(solid, ...parts);
  return result;
}

describe('applySeams', () => {
  const R = 20;
  let latticeMesh: Mesh;
  const latticeDesign = design({ mode: 'lattice', pattern: 'triangles', cellFrequency: 1, featureWidth: 2, diameter: 40, quality: 'draft' });
  const networkRadius = (p: DesignParameters) =>
    R - p.featureWidth / 2 - (p.seamPattern !== 'none' && p.seamOperation === 'raised' ? p.seamDepth : 0);

  beforeAll(() => {
    const plain = buildLatticeStruts(kernel, chooseNetwork(latticeDesign), R - 1, 1, 12);
    latticeMesh = plain.getMesh();
    release(plain);
  });

  const body = (lattice: boolean, p: DesignParameters): { solid: Manifold; baseRadius: number } => {
    if (!lattice) {
      const baseRadius = p.seamOperation === 'raised' ? R - p.seamDepth : R;
      return { solid: kernel.Manifold.sphere(baseRadius, 40), baseRadius };
    }
    // The same lattice for every case, moved in for raised seams as the pipeline does.
    const scale = networkRadius(p) / (R - 1);
    const solid = new kernel.Manifold(latticeMesh);
    const scaled = solid.scale([scale, scale, scale]);
    release(solid);
    return { solid: scaled, baseRadius: networkRadius(p) };
  };

  const cases = seamPatterns.flatMap((seamPattern) =>
    (['flat', 'rounded'] as const).flatMap((seamProfile) =>
      (['raised', 'grooved'] as const).flatMap((seamOperation) =>
        [false, true].map((lattice) => [seamPattern, seamProfile, seamOperation, lattice] as const),
      ),
    ),
  );

  it.each(cases)('%s %s %s, lattice %s: one solid part', (seamPattern, seamProfile, seamOperation, lattice) => {
    const p = design({
      ...latticeDesign,
      mode: lattice ? 'lattice' : 'solid',
      seamPattern,
      seamProfile,
      seamOperation,
      customBands: [band(), band({ rotation: 60, tilt: 35, curveAngle: 45 })],
    });
    const registry = new MaterialRegistry();
    const { solid, baseRadius } = body(lattice, p);
    const before = solid.volume();
    const result = applySeams(kernel, solid, p, baseRadius, R, registry, lattice);
    expect(registry.detail.size).toBe(1);
    const mesh = result.getMesh();
    expect([...mesh.runOriginalID]).toContain([...registry.detail][0]);
    const measured = measure(result);
    expect(measured.status).toBe('NoError');
    expect(measured.parts).toBe(1);
    expect(measured.volume).toBeGreaterThan(0);
    if (lattice || seamOperation === 'raised') expect(measured.volume).toBeGreaterThan(before);
    else expect(measured.volume).toBeLessThan(before);
  });

  // A groove deeper than the wall (and, flat and wide, a chord deeper still at its middle) or an inset deeper than the struts.
  const deepCases = seamPatterns.flatMap((seamPattern) =>
    (['flat', 'rounded'] as const).flatMap((seamProfile) => (['hollow', 'lattice'] as const).map((body) => [seamPattern, seamProfile, body] as const)),
  );

  it.each(deepCases)('%s %s groove too deep for a %s body: one part that keeps the wall', (seamPattern, seamProfile, kind) => {
    const hollow = kind === 'hollow';
    const p = design({
      ...latticeDesign,
      mode: hollow ? 'shell' : 'lattice',
      wallThickness: 1.2,
      seamPattern,
      seamProfile,
      seamOperation: 'grooved',
      seamDepth: 2.5,
      seamWidth: 8,
      customBands: [band(), band({ rotation: 60, tilt: 35, curveAngle: 45 })],
    });
    const inner = R - p.wallThickness;
    const { solid, baseRadius } = hollow
      ? { solid: subtractSolid(kernel.Manifold.sphere(R, 40), kernel.Manifold.sphere(inner, 40)), baseRadius: R }
      : body(true, p);
    // What the body holds up to 0.4 mm above its inner surface stays.
    const layer = (s: Manifold) => {
      const probe = kernel.Manifold.sphere(inner + 0.39, 72);
      const part = s.intersect(probe);
      const volume = part.volume();
      release(probe, part);
      return volume;
    };
    const wallBefore = hollow ? layer(solid) : 0;
    const result = applySeams(kernel, solid, p, baseRadius, R, new MaterialRegistry(), !hollow, hollow ? inner : undefined);
    if (hollow) expect(layer(result) / wallBefore).toBeCloseTo(1, 6);
    const parts = result.decompose();
    const volumes = parts.map((part) => part.volume());
    release(result, ...parts);
    // Kernel slivers aside: one solid part, and a hollow body's cavity.
    expect(volumes.filter((volume) => volume > 0.01)).toHaveLength(1);
    expect(volumes.filter((volume) => volume < -0.01)).toHaveLength(hollow ? 1 : 0);
  });

  it.each(['volleyball', 'football', 'rugby'] as const)('seats a raised rounded %s band taller than it is wide on the body', (seamPattern) => {
    const p = design({ seamPattern, seamProfile: 'rounded', seamOperation: 'raised', seamWidth: 2.4, seamDepth: 3.6, wallThickness: 0.6, quality: 'draft' });
    const bodyRadius = R - p.seamDepth;
    const result = measure(applySeams(kernel, kernel.Manifold.sphere(bodyRadius, 40), p, bodyRadius, R, new MaterialRegistry()));
    expect(result.parts).toBe(1);
  });

  it.each(['volleyball', 'football', 'rugby'] as const)('keeps a narrow rounded %s inset among the struts of a lattice', (seamPattern) => {
    const p = design({ ...latticeDesign, seamPattern, seamProfile: 'rounded', seamOperation: 'grooved', seamWidth: 0.8, seamDepth: 4 });
    const { solid, baseRadius } = body(true, p);
    const result = applySeams(kernel, solid, p, baseRadius, R, new MaterialRegistry(), true);
    const parts = result.decompose();
    const volumes = parts.map((part) => part.volume());
    release(result, ...parts);
    expect(volumes.filter((volume) => volume > 0.01)).toHaveLength(1);
  });

  it.each(['volleyball', 'football', 'rugby'] as const)('cuts a rounded %s groove deeper than it is wide open at the surface, not as a buried tunnel', (seamPattern) => {
    const p = design({ seamPattern, seamProfile: 'rounded', seamOperation: 'grooved', seamWidth: 1.8, seamDepth: 2.5, quality: 'draft' });
    // How much of the solid lies in its outermost 0.2 mm.
    const skin = (s: Manifold) => {
      const core = kernel.Manifold.sphere(R - 0.2, 40);
      const inside = s.intersect(core);
      const volume = s.volume() - inside.volume();
      release(core, inside);
      return volume;
    };
    const plain = kernel.Manifold.sphere(R, 40);
    const plainSkin = skin(plain);
    const result = applySeams(kernel, plain, p, R, R, new MaterialRegistry());
    expect(result.genus()).toBe(0);
    // The groove opens the surface along the seams.
    expect(skin(result)).toBeLessThan(0.99 * plainSkin);
    release(result);
  });

  it.each([
    ['none', {}],
    ['custom', { customBands: [] }],
  ])('returns the very solid for seam pattern %s %j', (seamPattern, keys) => {
    const solid = kernel.Manifold.sphere(10, 40);
    const p = design({ seamPattern: seamPattern as DesignParameters['seamPattern'], ...keys });
    expect(applySeams(kernel, solid, p, 10, 10, new MaterialRegistry())).toBe(solid);
    release(solid);
  });

  it.each(['baseball', 'rugby'] as const)('adds no extras to %s grooves on a lattice: just the band', (seamPattern) => {
    const p = design({ ...latticeDesign, seamPattern, seamOperation: 'grooved' });
    const first = body(true, p);
    const actual = measure(applySeams(kernel, first.solid, p, first.baseRadius, R, new MaterialRegistry(), true)).volume;
    const second = body(true, p);
    const { inner, outer } = seamBandRadii(p, second.baseRadius, R, true);
    const bandOnly = buildBandNetwork(kernel, seamNetwork(p)!, inner, outer, p.seamWidth, 40, false);
    const expected = measure(second.solid.add(bandOnly)).volume;
    release(second.solid, bandOnly);
    expect(actual).toBeCloseTo(expected, 6);
  });

  // A wide flat band's top is a chord, lower along its middle than at its edges.
  it.each(['baseball', 'rugby'] as const)('seats the stitches or laces of a wide flat raised %s band on its middle', (seamPattern) => {
    const p = design({ seamPattern, seamOperation: 'raised', seamProfile: 'flat', seamWidth: 16, quality: 'draft' });
    const result = measure(applySeams(kernel, kernel.Manifold.sphere(R - p.seamDepth, 40), p, R - p.seamDepth, R, new MaterialRegistry()));
    expect(result.parts).toBe(1);
  });

  it.each(['baseball', 'rugby'] as const)('adds stitches or laces to raised %s seams', (seamPattern) => {
    const p = design({ seamPattern, seamOperation: 'raised', quality: 'draft' });
    const withExtras = measure(applySeams(kernel, kernel.Manifold.sphere(R - p.seamDepth, 40), p, R - p.seamDepth, R, new MaterialRegistry()));
    const { inner, outer } = seamBandRadii(p, R - p.seamDepth, R, false);
    const sphere = kernel.Manifold.sphere(R - p.seamDepth, 40);
    const bandOnly = buildBandNetwork(kernel, seamNetwork(p)!, inner, outer, p.seamWidth, 40, false);
    const plain = measure(sphere.add(bandOnly));
    release(sphere, bandOnly);
    expect(withExtras.volume).toBeGreaterThan(plain.volume + 1);
    // Stitches and laces reach above the band's top.
    expect(Math.max(...withExtras.box.max.map(Math.abs), ...withExtras.box.min.map(Math.abs))).toBeGreaterThan(R);
  });
});
