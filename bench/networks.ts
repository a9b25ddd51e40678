/**
 * Lattices and seam bands: build time and triangle count of the hexagon
 * and triangle lattices at frequency 3 and 8 at each quality, volleyball
 * seams flat and rounded, eight custom bands and 96 baseball stitches.
 * The lattice and the rounded volleyball are also built as a plain batch
 * union of cylinders and balls, the construction the tube meshes replace.
 * The basketball and volleyball rib shells are built as one mesh at each
 * quality, the basketball's also as the plain union of bands and caps,
 * with the volume of the one against the other. Wide ribs on small balls
 * at draft, which close some or all of the cells, are built as the holed
 * (or plain) shell and as the plain union. Lattices whose struts fill a
 * plain shell are built as that shell and as the tubes.
 */
import type { Manifold } from 'manifold-3d';
import { defaultParameters, type DesignParameters, type MeshQuality } from '../web/model/parameters';
import type { TemplateId } from '../web/model/template-ids';
import { applyTemplate, findTemplate } from '../web/model/templates';
import { buildBandNetwork, buildBaseballStitches, seamBandRadii, type FlatNetworkConstruction } from '../worker/bands';
import { loadMeshKernel, type MeshKernel } from '../worker/kernel';
import { sphereSegments, strutSegments, tubeSegments } from '../worker/quality';
import { seamNetwork } from '../worker/seam-curves';
import { buildLatticeStruts, type LatticeConstruction } from '../worker/lattice';
import { chooseNetwork } from '../worker/sphere-networks';
import { chain, withSolids } from '../worker/solids';
import { registerBench, type BenchRecorder } from './harness';

const R = 36;
const qualities: MeshQuality[] = ['draft', 'standard', 'fine'];

async function measure(
  bench: BenchRecorder,
  label: string,
  runs: number,
  build: () => Manifold,
): Promise<{ triangles: number; volume: number }> {
  let triangles = 0;
  let volume = 0;
  await bench.time(
    label,
    () => {
      const solid = build();
      // Booleans are evaluated lazily: asking for the size forces the whole build.
      triangles = solid.numTri();
      volume = solid.volume();
      solid.delete();
    },
    runs,
  );
  bench.note(`${label}: ${triangles.toLocaleString('en')} triangles, volume ${volume.toFixed(1)} mm³`);
  return { triangles, volume };
}

function lattice(kernel: MeshKernel, parameters: DesignParameters, construction: LatticeConstruction): Manifold {
  const strutRadius = parameters.featureWidth / 2;
  return buildLatticeStruts(kernel, chooseNetwork(parameters), R - strutRadius, strutRadius, strutSegments(parameters.quality), construction);
}

function raisedSeamBand(kernel: MeshKernel, parameters: DesignParameters, construction: LatticeConstruction = 'tubes'): Manifold {
  const network = seamNetwork(parameters)!;
  const { inner, outer } = seamBandRadii(parameters, R - parameters.seamDepth, R, false);
  const segments = sphereSegments(parameters.quality);
  const rounded = parameters.seamProfile === 'rounded';
  if (construction === 'tubes' || !rounded) return buildBandNetwork(kernel, network, inner, outer, parameters.seamWidth, segments, rounded);
  // The same rounded band from plain cylinders and balls.
  const ri = Math.max(0.1, inner);
  const ro = Math.max(ri + 0.2, outer);
  const struts = buildLatticeStruts(kernel, network, (ri + ro) / 2, parameters.seamWidth / 2, tubeSegments(segments), 'pieces');
  return chain(
    struts,
    (s) => withSolids((scope) => s.intersect(scope.track(kernel.Manifold.sphere(ro, segments)))),
    (s) => withSolids((scope) => s.subtract(scope.track(kernel.Manifold.sphere(ri, segments)))),
  );
}

/** Rib shells whose ribs close some cells (the first two) or all of them, from the templates at draft. */
const wideRibShells: [string, TemplateId, Partial<DesignParameters>][] = [
  ['volleyball 20 mm ribs 3 draft', 'volleyball', { diameter: 20, featureWidth: 3 }],
  ['basketball 30 mm ribs 2 draft', 'basketball', { diameter: 30, featureWidth: 2 }],
  ['basketball 35 mm ribs 9 draft', 'basketball', { diameter: 35, featureWidth: 9 }],
  ['basketball 20 mm ribs 10 draft', 'basketball', { diameter: 20, featureWidth: 10 }],
];

registerBench({
  name: 'networks',
  async run(bench) {
    const kernel = await loadMeshKernel();
    const base: DesignParameters = { ...defaultParameters, mode: 'lattice', diameter: 2 * R, featureWidth: 2.4 };

    for (const pattern of ['hexagons', 'triangles'] as const) {
      for (const cellFrequency of [3, 8]) {
        for (const quality of qualities) {
          const parameters = { ...base, pattern, cellFrequency, quality };
          const name = `${pattern === 'hexagons' ? 'hexagon' : 'triangle'} lattice f${cellFrequency} ${quality}`;
          await measure(bench, name, cellFrequency === 8 ? 3 : 5, () => lattice(kernel, parameters, 'tubes'));
          if (quality === 'standard') {
            const plain = `${name}, plain union`;
            await measure(bench, plain, 1, () => lattice(kernel, parameters, 'pieces'));
            bench.compare(name, plain);
          }
        }
      }
    }

    // Rib shells with flat junction bottoms: the basketball and volleyball honeycombs (frequency 8, 100 mm).
    for (const [name, featureWidth] of [
      ['basketball', 1.3],
      ['volleyball', 1.35],
    ] as const) {
      for (const quality of qualities) {
        const parameters: DesignParameters = {
          ...defaultParameters,
          mode: 'perforated',
          pattern: 'hexagons',
          cellFrequency: 8,
          diameter: 100,
          wallThickness: 1.8,
          featureWidth,
          quality,
        };
        const ribs = (construction: FlatNetworkConstruction) =>
          buildBandNetwork(kernel, chooseNetwork(parameters), 48.2, 50, featureWidth, sphereSegments(quality), false, construction);
        const label = `${name} ribs ${quality}`;
        const mesh = await measure(bench, label, 5, () => ribs('mesh'));
        if (name === 'basketball') {
          const plain = await measure(bench, `${label}, plain union`, 1, () => ribs('pieces'));
          bench.compare(label, `${label}, plain union`);
          bench.note(`${label}: volume ${((mesh.volume / plain.volume - 1) * 100).toFixed(3)} % against the plain union`);
        }
      }
    }

    // Wide ribs on small balls, which close some or all of the cells, at draft: the holed shell
    // (or the plain one) against the plain union of bands and caps.
    for (const [label, template, changes] of wideRibShells) {
      const parameters: DesignParameters = { ...applyTemplate(findTemplate(template), defaultParameters.ballColor), ...changes, quality: 'draft' };
      const bodyR = parameters.diameter / 2 - parameters.seamDepth;
      const ribs = (construction: FlatNetworkConstruction) =>
        buildBandNetwork(kernel, chooseNetwork(parameters), bodyR - parameters.wallThickness, bodyR, parameters.featureWidth, sphereSegments('draft'), false, construction);
      const built = await measure(bench, label, 5, () => ribs('mesh'));
      const plain = await measure(bench, `${label}, plain union`, 1, () => ribs('pieces'));
      bench.compare(label, `${label}, plain union`);
      bench.note(`${label}: volume ${((built.volume / plain.volume - 1) * 100).toFixed(3)} % against the plain union`);
    }

    // Struts far wider than the cells at draft: the plain shell they fill against the tubes.
    for (const [label, pattern, diameter] of [
      ['hexagon lattice f8 struts 10 mm on 20 mm draft', 'hexagons', 20],
      ['triangle lattice f8 struts 10 mm on 30 mm draft', 'triangles', 30],
    ] as const) {
      const parameters: DesignParameters = { ...base, pattern, cellFrequency: 8, featureWidth: 10, diameter, quality: 'draft' };
      const strutRadius = parameters.featureWidth / 2;
      const struts = (construction: LatticeConstruction) =>
        buildLatticeStruts(kernel, chooseNetwork(parameters), diameter / 2 - strutRadius, strutRadius, strutSegments('draft'), construction);
      const built = await measure(bench, label, 5, () => struts('fitted'));
      const tubes = await measure(bench, `${label}, tubes`, 1, () => struts('tubes'));
      bench.compare(label, `${label}, tubes`);
      bench.note(`${label}: volume ${((built.volume / tubes.volume - 1) * 100).toFixed(3)} % against the tubes`);
    }

    const seam: DesignParameters = { ...defaultParameters, mode: 'solid', diameter: 2 * R, seamOperation: 'raised' };
    const volleyball = { ...seam, seamPattern: 'volleyball' as const };
    await measure(bench, 'volleyball seams flat standard', 5, () => raisedSeamBand(kernel, { ...volleyball, seamProfile: 'flat' }));
    const rounded = { ...volleyball, seamProfile: 'rounded' as const };
    await measure(bench, 'volleyball seams rounded standard', 5, () => raisedSeamBand(kernel, rounded));
    await measure(bench, 'volleyball seams rounded standard, plain union', 1, () => raisedSeamBand(kernel, rounded, 'pieces'));
    bench.compare('volleyball seams rounded standard', 'volleyball seams rounded standard, plain union');

    const customBands = Array.from({ length: 8 }, (_, k) => ({
      id: `band-${k}`,
      rotation: ((45 * k + 180) % 360) - 180,
      tilt: k % 2 === 0 ? 0 : 35,
      curveAngle: k % 3 === 0 ? 0 : 45,
      curvature: 50,
    }));
    for (const seamProfile of ['flat', 'rounded'] as const) {
      const custom = { ...seam, seamPattern: 'custom' as const, customBands, seamProfile };
      await measure(bench, `eight custom bands ${seamProfile} standard`, 5, () => raisedSeamBand(kernel, custom));
    }

    const baseball = { ...seam, seamPattern: 'baseball' as const, baseballStitchDensity: 96 };
    await measure(bench, '96 baseball stitches standard', 5, () =>
      buildBaseballStitches(kernel, baseball, R, baseball.seamWidth, strutSegments(baseball.quality)),
    );
  },
});
