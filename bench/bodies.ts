/**
 * The densest bodies and patterns: a perforated shell with 642 holes at
 * each quality, 1,280 raised triangle cells on a solid ball, and the
 * hexagon network shell at frequency 8. Build time and triangle count.
 * The perforated shell is written straight as one mesh, against
 * subtracting the cutters from the shell (the golf ball's 642 holes of
 * 2.1 mm in a 43 mm shell, as its template builds them, the same as spike
 * holes, and 642 holes of 2.4 mm in a 72 mm shell). The hole cutters and the network shell are
 * also built the plain way
 * (one batch union of kernel solids, and for the shell two clipping
 * spheres), with the ratio of the default construction to it; so are
 * the rib shells of large balls at draft and standard (the rugby ribs of a
 * 178 mm ball and a 150 mm hexagon shell), which the mesh once left to the
 * plain union at draft. The golf shell with an 8 mm wall, whose holes
 * meet inside the wall, is compared with the template's 1.4 mm one.
 */
import type { Manifold } from 'manifold-3d';
import { defaultParameters, type DesignParameters, type MeshQuality } from '../web/model/parameters';
import { applySurfacePattern, buildBody, buildNetworkShell, buildPerforations, perforateShell } from '../worker/bodies';
import { buildBandNetwork } from '../worker/bands';
import { sphereSegments } from '../worker/quality';
import { chooseNetwork } from '../worker/sphere-networks';
import { loadMeshKernel, type MeshKernel } from '../worker/kernel';
import { subtractSolid } from '../worker/solids';
import { registerBench } from './harness';

const R = 36;

interface Case {
  label: string;
  parameters: DesignParameters;
  runs: number;
  build(kernel: MeshKernel, parameters: DesignParameters): Manifold;
  /** The row this one is compared with. */
  against?: string;
}

const qualities: MeshQuality[] = ['draft', 'standard', 'fine'];

const golf = { ...defaultParameters, mode: 'perforated', pattern: 'dots', density: 3, wallThickness: 1.4, featureWidth: 2.1 } as const;

const cases: Case[] = [
  ...qualities.flatMap<Case>((quality) => [
    {
      label: `golf shell 642 holes ${quality}, written`,
      parameters: { ...golf, quality },
      runs: 3,
      build: (kernel, p) => perforateShell(kernel, buildBody(kernel, 21.5, p), p, 21.5),
      against: `golf shell 642 holes ${quality}, subtracted`,
    },
    {
      label: `golf shell 642 holes ${quality}, subtracted`,
      parameters: { ...golf, quality },
      runs: 3,
      build: (kernel, p) => perforateShell(kernel, buildBody(kernel, 21.5, p), p, 21.5, 'subtract'),
    },
    {
      label: `perforated 642 holes ${quality}, written`,
      parameters: { ...defaultParameters, mode: 'perforated', pattern: 'dots', density: 3, quality },
      runs: 3,
      build: (kernel, p) => perforateShell(kernel, buildBody(kernel, R, p), p, R),
      against: `perforated 642 holes ${quality}`,
    },
  ]),
  {
    // Below an 8 mm wall the cutters run into one another, and inside it the holes meet.
    label: 'golf shell 642 holes standard, 8 mm wall',
    parameters: { ...golf, wallThickness: 8, quality: 'standard' },
    runs: 3,
    build: (kernel, p) => perforateShell(kernel, buildBody(kernel, 21.5, p), p, 21.5),
    against: 'golf shell 642 holes standard, written',
  },
  {
    label: 'spike-hole shell 642 holes standard, written',
    parameters: { ...golf, pattern: 'spikes', quality: 'standard' },
    runs: 3,
    build: (kernel, p) => perforateShell(kernel, buildBody(kernel, 21.5, p), p, 21.5),
    against: 'spike-hole shell 642 holes standard, subtracted',
  },
  {
    label: 'spike-hole shell 642 holes standard, subtracted',
    parameters: { ...golf, pattern: 'spikes', quality: 'standard' },
    runs: 3,
    build: (kernel, p) => perforateShell(kernel, buildBody(kernel, 21.5, p), p, 21.5, 'subtract'),
  },
  ...qualities.map<Case>((quality) => ({
    label: `perforated 642 holes ${quality}`,
    parameters: { ...defaultParameters, mode: 'perforated', pattern: 'dots', density: 3, quality },
    runs: 3,
    build: (kernel, p) => subtractSolid(buildBody(kernel, R, p), buildPerforations(kernel, p, R)),
    against: `perforated 642 holes ${quality}, united cutters`,
  })),
  ...qualities.map<Case>((quality) => ({
    label: `perforated 642 holes ${quality}, united cutters`,
    parameters: { ...defaultParameters, mode: 'perforated', pattern: 'dots', density: 3, quality },
    runs: 1,
    build: (kernel, p) => subtractSolid(buildBody(kernel, R, p), buildPerforations(kernel, p, R, 'union')),
  })),
  {
    label: 'raised triangle cells f8 (1,280) standard',
    parameters: { ...defaultParameters, mode: 'solid', pattern: 'triangles', effect: 'raised', cellFrequency: 8 },
    runs: 3,
    build: (kernel, p) => {
      const bodyR = R - p.featureHeight;
      return applySurfacePattern(kernel, buildBody(kernel, bodyR, p), p, bodyR, R);
    },
  },
  {
    label: 'hexagon network shell f8 standard',
    parameters: { ...defaultParameters, mode: 'perforated', pattern: 'hexagons', cellFrequency: 8 },
    runs: 3,
    build: (kernel, p) => buildNetworkShell(kernel, p, R),
    against: 'hexagon network shell f8 standard, united pieces',
  },
  {
    label: 'hexagon network shell f8 standard, united pieces',
    parameters: { ...defaultParameters, mode: 'perforated', pattern: 'hexagons', cellFrequency: 8 },
    runs: 1,
    // The same ribs as buildNetworkShell: one band per edge and one cap per junction, united and clipped.
    build: (kernel, p) =>
      buildBandNetwork(kernel, chooseNetwork(p), R - p.wallThickness, R, p.featureWidth, sphereSegments(p.quality), false, 'pieces'),
  },
];

/** A rib shell whose bands are built as one mesh, or as the plain union of bands and caps clipped by both spheres. */
function ribShell(kernel: MeshKernel, p: DesignParameters, construction: 'mesh' | 'pieces'): Manifold {
  const R = p.diameter / 2;
  return buildBandNetwork(kernel, chooseNetwork(p), R - p.wallThickness, R, p.featureWidth, sphereSegments(p.quality), false, construction);
}

// Large balls at draft, where the rib mesh used to refuse the band step and the shell was the plain union.
const largeRibShells: [string, DesignParameters][] = [
  [
    'rugby rib shell 178 mm',
    { ...defaultParameters, mode: 'perforated', pattern: 'hexagons', diameter: 178.4, featureWidth: 1.4, cellFrequency: 4 },
  ],
  ['hexagon rib shell 150 mm', { ...defaultParameters, mode: 'perforated', pattern: 'hexagons', diameter: 150 }],
];
for (const [name, parameters] of largeRibShells) {
  for (const quality of ['draft', 'standard'] as const) {
    const label = `${name} ${quality}`;
    cases.push(
      { label, parameters: { ...parameters, quality }, runs: 3, build: (kernel, p) => ribShell(kernel, p, 'mesh'), against: `${label}, united pieces` },
      { label: `${label}, united pieces`, parameters: { ...parameters, quality }, runs: 1, build: (kernel, p) => ribShell(kernel, p, 'pieces') },
    );
  }
}

registerBench({
  name: 'bodies',
  async run(bench) {
    const kernel = await loadMeshKernel();
    for (const { label, parameters, runs, build } of cases) {
      let triangles = 0;
      let volume = 0;
      await bench.time(
        label,
        () => {
          const solid = build(kernel, parameters);
          // Booleans are evaluated lazily: asking for the size forces the whole build.
          triangles = solid.numTri();
          volume = solid.volume();
          solid.delete();
        },
        runs,
      );
      bench.note(`${label}: ${triangles.toLocaleString('en')} triangles, volume ${volume.toFixed(1)} mm³`);
    }
    for (const { label, against } of cases) if (against) bench.compare(label, against);
  },
});
