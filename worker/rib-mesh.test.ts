import type { Manifold } from 'manifold-3d';
import { beforeAll, describe, expect, it } from 'vitest';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import { buildBandNetwork } from './bands';
import { sphereFacetDip } from './facets';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { flatBandStep, sphereSegments } from './quality';
import { ribCellShell } from './rib-cells';
import { ribNetworkMesh } from './rib-mesh';
import { release } from './solids';
import { chooseNetwork } from './sphere-networks';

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

describe('rib network mesh against the united pieces', () => {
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

describe('rib shell with the open cells cut out, against the united pieces', () => {
  function build(parameters: DesignParameters) {
    const outer = parameters.diameter / 2;
    const inner = outer - parameters.wallThickness;
    const segments = sphereSegments(parameters.quality);
    const network = chooseNetwork(parameters);
    const step = flatBandStep(segments);
    const args = [kernel, network, inner, outer, parameters.featureWidth, segments, step] as const;
    expect(ribNetworkMesh(...args)).toBeNull();
    const cells = ribCellShell(...args);
    expect(cells).not.toBeNull();
    return {
      // The cells' ribs stand on the inner clipping sphere, the pieces' bands on the inner radius above its facets.
      tolerance: (inner * sphereFacetDip(kernel, segments)) / parameters.wallThickness,
      cells: shape(cells!),
      pieces: shape(buildBandNetwork(kernel, network, inner, outer, parameters.featureWidth, segments, false, 'pieces')),
      plain: shape(kernel.Manifold.sphere(outer, segments).subtract(kernel.Manifold.sphere(inner, segments))),
    };
  }

  it.each([
    // Ribs that close the smaller cells (the pentagons) and leave the others open.
    { label: 'hexagon ribs 5 mm on a 30 mm ball', parameters: shell({ diameter: 30, cellFrequency: 3, featureWidth: 5 }), holes: 80 },
    { label: 'hexagon ribs 5 mm on a 20 mm ball', parameters: shell({ diameter: 20, cellFrequency: 2, featureWidth: 5 }), holes: 30 },
    // Junction corners that pass each other along every short edge, and node caps that show in the holes.
    { label: 'hexagon ribs 6 mm through a 5 mm wall', parameters: shell({ diameter: 30, cellFrequency: 2, featureWidth: 6, wallThickness: 5 }), holes: 30 },
    { label: 'triangle ribs 3 mm on a 30 mm ball', parameters: shell({ diameter: 30, pattern: 'triangles', cellFrequency: 2, featureWidth: 3 }), holes: 80 },
    // Faces this wide would sag far below the inner radius in a rib mesh.
    {
      label: 'triangle ribs a third of an edge wide',
      parameters: shell({ diameter: 64, wallThickness: 2, pattern: 'triangles', cellFrequency: 1, featureWidth: 6 }),
      holes: 20,
    },
  ])('$label: one part with the holes of the pieces, the volume within the inner facets\' depth', ({ parameters, holes }) => {
    const { cells, pieces, tolerance } = build(parameters);
    expect(cells.genus).toBe(pieces.genus);
    expect(cells.genus).toBe(holes - 1);
    expect(cells.parts).toBe(1);
    expect(Math.abs(cells.volume / pieces.volume - 1)).toBeLessThan(tolerance);
  });

  it.each([
    { label: 'triangle ribs 4 mm on a 20 mm ball', parameters: shell({ diameter: 20, pattern: 'triangles', cellFrequency: 2, featureWidth: 4 }) },
    { label: 'hexagon ribs 8 mm on a 30 mm ball', parameters: shell({ diameter: 30, cellFrequency: 3, featureWidth: 8 }) },
  ])('$label: ribs that close every cell give the plain shell', ({ parameters }) => {
    const { cells, pieces, plain, tolerance } = build(parameters);
    expect(cells).toEqual(plain);
    expect(pieces.genus).toBe(plain.genus);
    expect(Math.abs(cells.volume / pieces.volume - 1)).toBeLessThan(tolerance);
  });
});
