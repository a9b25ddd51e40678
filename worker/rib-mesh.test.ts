import type { Manifold } from 'manifold-3d';
import { beforeAll, describe, expect, it } from 'vitest';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { buildBandNetwork } from './bands';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { flatBandStep, sphereSegments } from './quality';
import { ribNetworkMesh } from './rib-mesh';
import { release } from './solids';
import { chooseNetwork } from './sphere-networks';

describe('rib network mesh against the united pieces', () => {
  let kernel: MeshKernel;
  beforeAll(async () => {
    kernel = await loadMeshKernel();
  });

  function shape(solid: Manifold) {
    const parts = solid.decompose();
    const result = { genus: solid.genus(), parts: parts.length, volume: solid.volume() };
    release(solid, ...parts);
    return result;
  }

  const shell = (overrides: Partial<DesignParameters>): DesignParameters => ({
    ...defaultParameters,
    mode: 'perforated',
    pattern: 'hexagons',
    quality: 'draft',
    ...overrides,
  });

  it.each([
    // Large balls at draft, whose band steps are wide against the wall: the rugby ribs and a 150 mm shell.
    { label: 'rugby ribs on a 180 mm ball', parameters: shell({ diameter: 178.4, featureWidth: 1.4, cellFrequency: 4 }) },
    { label: 'hexagon ribs on a 150 mm ball', parameters: shell({ diameter: 150 }) },
    { label: 'hexagon ribs on a 72 mm ball', parameters: shell({ cellFrequency: 2 }) },
    // Small balls whose junction corners reach far against the wall, where the bands' flat tops still lie within the outer facets.
    { label: 'hexagon ribs on a 60 mm ball', parameters: shell({ diameter: 60, cellFrequency: 4 }) },
    { label: 'triangle ribs on a 150 mm ball', parameters: shell({ diameter: 150, pattern: 'triangles', cellFrequency: 3 }) },
    // Flat junction bottoms, sunk to make up the node caps' feet on the inner facets.
    { label: 'narrow hexagon ribs on a 100 mm ball', parameters: shell({ diameter: 100, featureWidth: 1.3, cellFrequency: 3 }) },
    { label: 'narrow triangle ribs on a 100 mm ball', parameters: shell({ diameter: 100, featureWidth: 1.3, pattern: 'triangles', cellFrequency: 2 }) },
  ])('$label: the same genus, one part and the volume to 0.1 %', ({ parameters }) => {
    const outer = parameters.diameter / 2;
    const inner = outer - parameters.wallThickness;
    const segments = sphereSegments(parameters.quality);
    const network = chooseNetwork(parameters);
    const direct = ribNetworkMesh(kernel, network, inner, outer, parameters.featureWidth, segments, flatBandStep(segments));
    expect(direct).not.toBeNull();
    const mesh = shape(direct!);
    const pieces = shape(buildBandNetwork(kernel, network, inner, outer, parameters.featureWidth, segments, false, 'pieces'));
    expect(mesh.genus).toBe(pieces.genus);
    expect([mesh.parts, pieces.parts]).toEqual([1, 1]);
    expect(Math.abs(mesh.volume / pieces.volume - 1)).toBeLessThan(1e-3);
  });

  it('leaves a small ball at fine quality, whose bands sag across below the outer facets, to the united pieces', () => {
    // The mesh's top would follow the sphere there and be about 0.4 % too large.
    const parameters = shell({ diameter: 60, cellFrequency: 1, quality: 'fine' });
    const outer = parameters.diameter / 2;
    const segments = sphereSegments(parameters.quality);
    const network = chooseNetwork(parameters);
    expect(ribNetworkMesh(kernel, network, outer - parameters.wallThickness, outer, parameters.featureWidth, segments, flatBandStep(segments))).toBeNull();
  });
});
