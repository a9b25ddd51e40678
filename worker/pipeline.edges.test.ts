// Designs at the edges of the sliders' ranges, built (at draft unless named) as a user would reach them: each one
// either comes back as one closed part at the size asked, whose STL a reader welds closed, or is
// refused with one of the studio's sentences.
import { beforeAll, describe, expect, it } from 'vitest';
import { writeStl } from '../web/export/stl';
import { createCustomBand, createMarking, type Marking } from '../web/model/markings';
import { normalizeParameters } from '../web/model/normalize';
import { defaultParameters, type DesignParameters } from '../web/model/parameters';
import type { TemplateId } from '../web/model/template-ids';
import { applyTemplate, findTemplate } from '../web/model/templates';
import { groovesTakeSurfaceMessage, groovesTooWideForWallMessage } from './bands';
import { separatedPiecesMessage, warningTexts } from './finish';
import { lostMarkingWarning } from './markings';
import { loadMeshKernel, type MeshKernel } from './kernel';
import { buriedLoopWarning, generateDesign, lostLoopWarning } from './pipeline';
import { holesTooLargeMessage } from './perforated-shell';
import { solidFromMesh, withSolids } from './solids';
import { socketTooWideMessage } from './stand';
import type { GenerationResult } from './protocol';
import { builtBallSize } from './testing/ball-size';
import { readStlCorners, weldCheck } from './testing/weld-check';

let kernel: MeshKernel;
beforeAll(async () => {
  kernel = await loadMeshKernel();
});

/**
 * What a record must give: a closed ball of its asked size (with this warning among its figures,
 * when one is named; larger where its markings stand `proud` of it; holding this many closed
 * cavities, when counted; `marked` where its markings are all in the mesh: none left out and the
 * ball other than without them), or this refusal.
 */
type Outcome = { closed: true; warns?: string; proud?: true; cavities?: 0 | 1; marked?: true } | { refused: string };

interface EdgeCase {
  name: string;
  /** The template the record starts from; the plain default record when absent. */
  template?: TemplateId;
  changes: Partial<DesignParameters>;
  /** Values typed into the boxes, laid over the loaded record as they are (a project never holds them). */
  typed?: Partial<DesignParameters>;
  /** The quality built at; draft when absent. */
  quality?: DesignParameters['quality'];
  outcome: Outcome;
}

function expectClosedAtSize(parameters: DesignParameters, result: GenerationResult, proud = false): void {
  const corners = readStlCorners(writeStl(result));
  expect(weldCheck(corners.positions, corners.indices)).toMatchObject({
    degenerateTriangles: 0,
    openEdges: 0,
    pinchedEdges: 0,
    misorientedEdges: 0,
    pinchedVertices: 0,
    flatTriangles: 0,
  });
  expect(result.stats).toMatchObject({ watertight: true, components: 1 });
  expect(result.stats.warnings).not.toContain(warningTexts.touching);
  if (parameters.designKind === 'ball' && !parameters.keychainEnabled && !proud) {
    // A rugby ball's long axis is its asked size, as a round ball's diameter is.
    expect(builtBallSize(result.positions)).toBeCloseTo(parameters.diameter, 0);
  }
}

/** The closed cavities of the exported solid: the inside-out parts the kernel splits it into. */
function cavitiesOf(result: GenerationResult): number {
  return withSolids((scope) => {
    const solid = scope.track(solidFromMesh(kernel, { vertProperties: result.positions, triVerts: result.indices }));
    return scope.trackAll(solid.decompose()).filter((part) => part.volume() < 0).length;
  });
}

function recordOf({ template, changes, typed, quality = 'draft' }: EdgeCase): DesignParameters {
  const start = template ? applyTemplate(findTemplate(template), defaultParameters.ballColor) : defaultParameters;
  return { ...normalizeParameters({ ...start, ...changes, quality }), ...typed };
}

const markingAt = (fields: Partial<Marking>): Marking => ({ ...createMarking('text'), id: 'm0', text: 'ACE', ...fields });

const cases: EdgeCase[] = [
  { name: 'the default design', changes: {}, outcome: { closed: true } },
  { name: 'a plain solid ball at the smallest diameter', changes: { mode: 'solid', pattern: 'none', diameter: 20 }, outcome: { closed: true } },
  // Surfaces that touch along an edge or closer than the 32-bit rounding: the file must still weld closed.
  ...([0, 95] as const).map((seamCurvature) => ({
    name: `the creative lattice with raised basketball seams 20 mm wide at curvature ${seamCurvature}`,
    template: 'creative' as const,
    changes: { seamPattern: 'basketball', seamOperation: 'raised', seamWidth: 20, seamCurvature } as const,
    outcome: { closed: true } as const,
  })),
  {
    name: 'a solid dotted ball with one grooved custom band 28.5 mm wide',
    changes: { mode: 'solid', pattern: 'dots', seamPattern: 'custom', seamOperation: 'grooved', seamWidth: 28.5, customBands: [createCustomBand(0)] },
    outcome: { closed: true },
  },
  // Wide grooves along loops that turn tighter than the band is wide, across raised or grooved reliefs.
  {
    name: 'a 72 mm ball of raised dots with a grooved flat custom band 28.5 mm wide curving tightly',
    changes: { mode: 'solid', pattern: 'dots', effect: 'raised', featureWidth: 2.4, featureHeight: 1.4, density: 1, seamPattern: 'custom', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 28.5, seamDepth: 1, customBands: [{ id: 'b0', rotation: -82, tilt: -8, curveAngle: 94, curvature: 85 }] },
    outcome: { closed: true },
  },
  {
    name: 'a 39 mm ball with two grooved flat custom bands 12.8 mm wide and 3.9 mm deep',
    changes: { mode: 'solid', pattern: 'none', diameter: 39, seamPattern: 'custom', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 12.8, seamDepth: 3.9, customBands: [{ id: 'b0', rotation: -131, tilt: -7, curveAngle: -140, curvature: 54 }, { id: 'b1', rotation: 78, tilt: -63, curveAngle: -69, curvature: 100 }] },
    outcome: { closed: true },
  },
  {
    name: 'a 164 mm shell of raised triangles under grooved rounded basketball seams 36 mm wide and 4 mm deep',
    changes: { mode: 'shell', diameter: 164, wallThickness: 1.2, pattern: 'triangles', effect: 'raised', cellFrequency: 8, featureWidth: 10, featureHeight: 1, seamPattern: 'basketball', seamOperation: 'grooved', seamProfile: 'rounded', seamWidth: 36, seamDepth: 4, seamCurvature: 12 },
    outcome: { closed: true },
  },
  {
    name: 'a 169 mm ball of raised hexagons under flat grooved baseball seams 35.6 mm wide',
    changes: { mode: 'solid', diameter: 169, pattern: 'hexagons', effect: 'raised', cellFrequency: 5, featureWidth: 7.5, featureHeight: 4.1, wallThickness: 4.8, density: 3, seamPattern: 'baseball', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 35.6, seamDepth: 2.1, seamCurvature: 17 },
    outcome: { closed: true },
  },
  {
    name: 'a 73 mm ball of raised spikes under flat grooved baseball seams 28.6 mm wide, with a loop, at standard',
    changes: { mode: 'solid', diameter: 73, pattern: 'spikes', effect: 'raised', cellFrequency: 8, featureWidth: 2.8, featureHeight: 1.1, wallThickness: 1.2, seamPattern: 'baseball', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 28.6, seamDepth: 0.6, seamCurvature: 78, keychainEnabled: true },
    quality: 'standard',
    outcome: { closed: true },
  },
  // Slivers a few nanometres high that the 32-bit rounding turns over or flattens, which exact readers reject.
  {
    name: 'a 240 mm ball of raised triangles under raised football seams 36 mm wide',
    changes: { mode: 'solid', diameter: 240, pattern: 'triangles', effect: 'raised', cellFrequency: 7, featureWidth: 1.5, seamPattern: 'football', seamOperation: 'raised', seamWidth: 36, seamDepth: 1 },
    outcome: { closed: true },
  },
  // Surfaces of the kernel's mesh that meet at one vertex only: the file keeps them apart.
  {
    name: 'a 240 mm ball of spikes grooved 8 mm under flat volleyball grooves 36 mm wide and 4 mm deep',
    changes: { mode: 'solid', diameter: 240, pattern: 'spikes', effect: 'grooved', featureHeight: 8, density: 3, seamPattern: 'volleyball', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 36, seamDepth: 4 },
    outcome: { closed: true },
  },
  // Grooved cells deeper than the body would cut it to the centre: they stop where the ridges between them hold.
  {
    name: 'a 20 mm ball of triangle cells grooved 8 mm under raised rounded football seams',
    changes: { mode: 'solid', diameter: 20, pattern: 'triangles', effect: 'grooved', cellFrequency: 8, featureWidth: 2, featureHeight: 8, density: 3, wallThickness: 4.1, seamPattern: 'football', seamOperation: 'raised', seamProfile: 'rounded', seamWidth: 3.5, seamDepth: 4, seamCurvature: 55 },
    outcome: { closed: true },
  },
  // A loop over a pit seals a pocket under it; the pocket is filled as the ball's own are.
  {
    name: 'a 20 mm ball of grooved spikes with a keychain loop: no closed cavity',
    changes: { mode: 'solid', diameter: 20, pattern: 'spikes', effect: 'grooved', seamPattern: 'none', keychainEnabled: true },
    outcome: { closed: true, cavities: 0 },
  },
  {
    name: 'a solid ball with raised football seams 20 mm wide',
    changes: { mode: 'solid', pattern: 'none', seamPattern: 'football', seamOperation: 'raised', seamWidth: 20 },
    outcome: { closed: true },
  },
  {
    name: 'a lattice of triangles at frequency 6 on a 74 mm ball',
    changes: { mode: 'lattice', pattern: 'triangles', cellFrequency: 6, diameter: 74 },
    outcome: { closed: true },
  },
  // Struts far wider than the cells fill a plain shell (a full ball when they reach the centre), or
  // one whose surfaces ripple over them.
  ...([
    ['hexagons', 8, 20],
    ['triangles', 8, 30],
    ['hexagons', 8, 72],
    ['triangles', 8, 72],
    ['hexagons', 6, 30],
  ] as const).map(([pattern, cellFrequency, diameter]) => ({
    name: `a lattice of ${pattern} at frequency ${cellFrequency} with struts 10 mm wide on a ${diameter} mm ball`,
    changes: { mode: 'lattice', pattern, cellFrequency, featureWidth: 10, diameter } as const,
    outcome: { closed: true } as const,
  })),
  { name: 'the rugby template with its bands 28.8 mm wide', template: 'rugby', changes: { seamWidth: 28.8 }, outcome: { closed: true } },
  // Sized by the outer surface: grooves over the box's axis points do not scale the ball up.
  {
    name: 'a solid ball with football grooves 30 mm wide',
    changes: { mode: 'solid', pattern: 'none', seamPattern: 'football', seamOperation: 'grooved', seamWidth: 30, diameter: 100 },
    outcome: { closed: true },
  },
  // Grooves that take the whole outer surface, or cut it into islands, leave a core that cannot be the ball.
  {
    name: 'a 34 mm solid ball with flat volleyball grooves 10.9 mm wide and 3.8 mm deep',
    changes: { mode: 'solid', pattern: 'none', diameter: 34, seamPattern: 'volleyball', seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 10.9, seamDepth: 3.8 },
    outcome: { refused: groovesTakeSurfaceMessage },
  },
  // A flat groove's floor is a chord across it: held clear of a thin wall's inside, a wide one lies above the body.
  ...(['tennis', 'volleyball'] as const).map((seamPattern) => ({
    name: `a 72 mm shell with flat ${seamPattern} grooves 28.8 mm wide`,
    changes: { mode: 'shell', pattern: 'none', seamPattern, seamOperation: 'grooved', seamProfile: 'flat', seamWidth: 28.8, seamDepth: 4 } as const,
    outcome: { refused: groovesTooWideForWallMessage } as const,
  })),
  {
    name: 'a 34 mm solid ball with rounded volleyball grooves 10.9 mm wide and 3.8 mm deep',
    changes: { mode: 'solid', pattern: 'none', diameter: 34, seamPattern: 'volleyball', seamOperation: 'grooved', seamProfile: 'rounded', seamWidth: 10.9, seamDepth: 3.8 },
    outcome: { refused: separatedPiecesMessage },
  },
  // Golf shells with thick walls: the holes' cutters meet inside a 4 mm wall; 162 holes stay apart in an 8 mm one.
  { name: 'the golf shell with a 4 mm wall', template: 'golf', changes: { wallThickness: 4 }, outcome: { closed: true } },
  { name: 'the golf shell with 162 holes in an 8 mm wall', template: 'golf', changes: { wallThickness: 8, density: 2 }, outcome: { closed: true } },
  // Loose loops and markings are named, not refused as pieces of the body.
  {
    name: 'a keychain loop over the 12 mm pole hole of a perforated baseball',
    template: 'baseball',
    changes: { mode: 'perforated', pattern: 'dots', density: 1, featureWidth: 12, diameter: 73, keychainEnabled: true },
    outcome: { closed: true, warns: lostLoopWarning },
  },
  {
    name: 'a raised band marking partly over the holes of the football shell',
    template: 'football',
    changes: { markings: [{ ...createMarking('text'), id: 'm0', text: 'AB0', size: 14, placement: 'band', bandIndex: 0, operation: 'raised' }] },
    outcome: { closed: true, warns: lostMarkingWarning({ type: 'text', text: 'AB0', logoName: '', id: 'm0' }) },
  },
  // Holes that cut the shell's outside into islands or take it whole are refused before the build, by
  // name, also where seam bands would be left standing alone as the ball.
  ...([
    ['a 30 mm shell of 642 holes 3 mm wide in a 1.2 mm wall', 'creative', { mode: 'perforated', pattern: 'dots', density: 3, featureWidth: 3, wallThickness: 1.2, diameter: 30 }],
    ['a perforated baseball with 642 holes 10 mm wide and a keychain loop', 'baseball', { mode: 'perforated', pattern: 'dots', density: 3, featureWidth: 10, diameter: 73, keychainEnabled: true }],
    ['a perforated tennis ball with 642 holes 8 mm wide', 'tennis', { mode: 'perforated', pattern: 'dots', density: 3, featureWidth: 8, diameter: 73 }],
    ['the golf shell with holes 3 mm wide in an 8 mm wall: islands round the pentagons', 'golf', { featureWidth: 3, wallThickness: 8 }],
  ] as const).map(([name, template, changes]) => ({ name, template, changes, outcome: { refused: holesTooLargeMessage('Hole diameter', 'Hole count') } as const })),
  { name: 'the golf ball with its hole diameter typed as 100 mm', template: 'golf', changes: {}, typed: { featureWidth: 100 }, outcome: { refused: holesTooLargeMessage('Hole diameter', 'Hole count') } },
  // Holes that shatter the shell into pieces smaller than the loop: the loop alone is no ball.
  {
    name: 'a 98 mm ball perforated to pieces by dense 9.3 mm holes, with a keychain loop',
    changes: { mode: 'perforated', pattern: 'dots', seamPattern: 'none', diameter: 98, featureWidth: 9.3, density: 3, wallThickness: 2, keychainEnabled: true, keychainOuterDiameter: 7, keychainHoleDiameter: 3, keychainRotation: 141, keychainSurfaceOffset: -0.8, keychainRoundness: 57 },
    outcome: { refused: holesTooLargeMessage('Hole diameter', 'Hole count') },
  },
  // A ball far larger than its stand's base: the socket would take the whole top and the label.
  ...(['circle', 'octagon'] as const).flatMap((standBaseShape) =>
    (['raised', 'engraved'] as const).map((standTextOperation) => ({
      name: `a ${standBaseShape} stand 30 mm across with its label ${standTextOperation}, under a 200 mm ball`,
      template: 'stand' as const,
      changes: { standBaseShape, standTextOperation, standBaseSize: 30, standHeight: 40, standBallDiameter: 200, standSocketDepth: 40, standText: 'ACE' },
      outcome: { refused: socketTooWideMessage } as const,
    })),
  ),
  // Wide ribs on small hexagon shells, which close some or all of the cells.
  { name: 'basketball ribs 9 mm on a 35 mm ball', template: 'basketball', changes: { diameter: 35, featureWidth: 9 }, outcome: { closed: true } },
  { name: 'hexagon ribs 10 mm at cell count 8 on a 20 mm ball', template: 'basketball', changes: { diameter: 20, featureWidth: 10 }, outcome: { closed: true } },
  { name: 'volleyball ribs 3 mm on a 20 mm ball', template: 'volleyball', changes: { diameter: 20, featureWidth: 3 }, outcome: { closed: true } },
  { name: 'basketball ribs 2 mm on a 30 mm ball', template: 'basketball', changes: { diameter: 30, featureWidth: 2 }, outcome: { closed: true } },
  // Every size at the largest value the build makes, typed past the sliders; one past it is refused by name.
  ...(['creative', 'volleyball', 'golf', 'basketball'] as const).map((template) => ({
    name: `the ${template} template at the largest diameter, 300 mm`,
    template,
    changes: { diameter: 300 },
    outcome: { closed: true } as const,
  })),
  { name: 'a rugby ball at the largest length ratio, 3', template: 'rugby', changes: {}, typed: { rugbyAspectRatio: 3 }, outcome: { closed: true } },
  {
    name: 'a 300 mm shell with a 100 mm wall and dots 100 mm wide grooved 50 mm',
    changes: { diameter: 300, mode: 'shell', pattern: 'dots', effect: 'grooved', density: 1, seamPattern: 'none' },
    typed: { wallThickness: 100, featureWidth: 100, featureHeight: 50 },
    outcome: { closed: true },
  },
  {
    name: 'a 300 mm solid ball with raised hexagon cells 100 mm apart and 100 mm high',
    changes: { diameter: 300, mode: 'solid', pattern: 'hexagons', effect: 'raised', seamPattern: 'none' },
    typed: { featureWidth: 100, featureHeight: 100 },
    outcome: { closed: true },
  },
  {
    name: 'a 300 mm solid ball with raised volleyball bands 36 mm wide and 100 mm high',
    changes: { diameter: 300, mode: 'solid', pattern: 'none', seamPattern: 'volleyball', seamOperation: 'raised' },
    typed: { seamWidth: 36, seamDepth: 100 },
    outcome: { closed: true },
  },
  {
    name: 'a 300 mm lattice with struts 100 mm thick and baseball bands 36 mm wide, stitches 10 mm',
    changes: { diameter: 300, mode: 'lattice', pattern: 'hexagons', seamPattern: 'baseball' },
    typed: { featureWidth: 100, seamWidth: 36, baseballStitchThickness: 10 },
    outcome: { closed: true },
  },
  {
    name: 'a 20 mm ball with a keychain loop 100 mm across, its hole 100 mm, offset 10 mm',
    changes: { diameter: 20, mode: 'solid', pattern: 'none', keychainEnabled: true },
    typed: { keychainOuterDiameter: 100, keychainHoleDiameter: 100, keychainSurfaceOffset: 10 },
    outcome: { closed: true },
  },
  ...(['raised', 'engraved'] as const).map((operation) => ({
    name: `a 300 mm ball with a ${operation} surface marking 200 mm wide and 20 mm deep, on a frame 50 mm wide and 4 mm high`,
    changes: { diameter: 300, mode: 'solid', pattern: 'none', seamPattern: 'none' } as const,
    typed: { markings: [markingAt({ operation, placement: 'surface', position: 50, latitude: 0, size: 200, height: 20, framePadding: 50, frameHeight: 4 })] },
    outcome: { closed: true, proud: true } as const,
  })),
  {
    name: 'a 300 mm ball with a raised band marking 200 mm wide and 20 mm high on tennis bands',
    changes: { diameter: 300, mode: 'solid', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised' },
    typed: { markings: [markingAt({ operation: 'raised', placement: 'band', size: 200, height: 20 })] },
    outcome: { closed: true, proud: true },
  },
  ...(['circle', 'octagon'] as const).flatMap((standBaseShape) =>
    (['raised', 'engraved'] as const).map((standTextOperation) => ({
      name: `a ${standBaseShape} stand 1000 mm across and 500 mm high under a 1000 mm ball, its label 1000 mm and ${standTextOperation} 5 mm`,
      template: 'stand' as const,
      changes: { standBaseShape, standTextOperation, standText: 'ACE' },
      typed: { standBaseSize: 1000, standHeight: 500, standBallDiameter: 1000, standSocketDepth: 100, standClearance: 50, standTextSize: 1000, standTextDepth: 5 },
      outcome: { closed: true } as const,
    })),
  ),
  ...(['raised', 'engraved'] as const).map((standTextOperation) => ({
    name: `a square stand 30 mm across and 6 mm high with its label ${standTextOperation} 5 mm`,
    template: 'stand' as const,
    changes: { standBaseShape: 'square', standBaseSize: 30, standHeight: 6, standBallDiameter: 20, standTextOperation, standText: 'ACE' } as const,
    typed: { standTextDepth: 5 },
    outcome: { closed: true } as const,
  })),
  // Only the hollow a design asks for stays closed inside it: a shell's inside, however small, and a
  // lattice sealed all round. Pockets that struts and bands close elsewhere are filled.
  ...([
    ['raised volleyball bands over a lattice of triangles sealed by struts 10 mm wide on a 30 mm ball', { mode: 'lattice', pattern: 'triangles', cellFrequency: 8, featureWidth: 10, diameter: 30, seamPattern: 'volleyball', seamOperation: 'raised' }, 1],
    ['raised basketball bands 28.8 mm wide over the 72 mm hexagon lattice', { mode: 'lattice', pattern: 'hexagons', seamPattern: 'basketball', seamOperation: 'raised' }, 0, { seamWidth: 28.8 }],
    ['a lattice of triangles sealed by struts 10 mm wide on a 30 mm ball', { mode: 'lattice', pattern: 'triangles', cellFrequency: 8, featureWidth: 10, diameter: 30 }, 1],
    ['a 20 mm shell with a 9.9 mm wall', { mode: 'shell', pattern: 'none', diameter: 20 }, 1, { wallThickness: 9.9 }],
    ['a 20 mm shell with a 9.9 mm wall and volleyball grooves', { mode: 'shell', pattern: 'none', diameter: 20, seamPattern: 'volleyball', seamOperation: 'grooved' }, 1, { wallThickness: 9.9 }],
    ['a hexagon shell with raised basketball bands', { mode: 'shell', pattern: 'hexagons', seamPattern: 'basketball', seamOperation: 'raised' }, 1],
    ['a solid ball with raised volleyball bands', { mode: 'solid', pattern: 'triangles', seamPattern: 'volleyball', seamOperation: 'raised' }, 0],
    ...(['solid', 'shell'] as const).map((mode) => [`a 72 mm ${mode} ball with raised volleyball bands 28.8 mm wide`, { mode, seamPattern: 'volleyball', seamOperation: 'raised' }, mode === 'shell' ? 1 : 0, { seamWidth: 28.8 }] as const),
  ] as const).map(([name, changes, cavities, typed]: readonly [string, Partial<DesignParameters>, 0 | 1, Partial<DesignParameters>?]) => ({
    name: `${name}: ${cavities} closed ${cavities === 1 ? 'cavity' : 'cavities'}`,
    changes,
    typed,
    outcome: { closed: true, cavities } as const,
  })),
  // Markings and loops that vanished without a word, and sentences that named hidden controls.
  {
    name: 'a solid ball with rounded rugby grooves 0.6 mm wide and 1.8 mm deep, "ACE" engraved on the band',
    template: 'creative',
    changes: { mode: 'solid', pattern: 'none', seamPattern: 'rugby', seamOperation: 'grooved', seamProfile: 'rounded', seamWidth: 0.6, seamDepth: 1.8, markings: [markingAt({ placement: 'band', position: 50, latitude: 0 })] },
    outcome: { closed: true, marked: true },
  },
  {
    name: 'a 74 mm triangle lattice with one rounded custom groove 7.2 mm wide, "Ωmega" engraved on it at size 54',
    template: 'creative',
    changes: {
      mode: 'lattice', pattern: 'triangles', cellFrequency: 6, featureWidth: 2.4, featureHeight: 6.4, diameter: 74,
      seamPattern: 'custom', seamOperation: 'grooved', seamProfile: 'rounded', seamWidth: 7.2,
      customBands: [{ ...createCustomBand(0), rotation: 135, tilt: -12, curveAngle: 11, curvature: 99 }],
      markings: [markingAt({ text: 'Ωmega', size: 54, placement: 'band', bandIndex: 0, position: 50, latitude: 0 })],
    },
    outcome: { closed: true, marked: true },
  },
  {
    name: 'a keychain loop wholly inside a raised logo plate at latitude 75 on a 92 mm solid ball',
    changes: {
      mode: 'solid', pattern: 'none', seamPattern: 'none', diameter: 92,
      keychainEnabled: true, keychainOuterDiameter: 6, keychainHoleDiameter: 4, keychainSurfaceOffset: -2.3,
      markings: [{ ...createMarking('logo'), id: 'crest', logoName: 'crest.png', logoMask: '1111/1001/1111', operation: 'raised', placement: 'surface', latitude: 75, size: 60, height: 5, frameHeight: 4 }],
    },
    outcome: { closed: true, warns: buriedLoopWarning({ type: 'logo', text: '', logoName: 'crest.png', id: 'crest' }) },
  },
  { name: 'the massage template at 20 mm, its hidden wall 8 mm', template: 'massage', changes: { diameter: 20, wallThickness: 8 }, outcome: { closed: true } },
  {
    name: 'a solid ball under raised bands 100 mm high',
    changes: { mode: 'solid', pattern: 'none', seamPattern: 'tennis', seamOperation: 'raised' },
    typed: { seamDepth: 100 },
    outcome: { refused: 'Band height leaves no printable body.' },
  },
  { name: 'a diameter of 1,000,000 mm', changes: {}, typed: { diameter: 1e6 }, outcome: { refused: 'Diameter must be at most 300 mm.' } },
  // Wider bands overlap themselves where the basketball seams turn: open edges as a success before.
  {
    name: 'a 72 mm lattice with grooved basketball bands 36 mm wide',
    changes: { mode: 'lattice', pattern: 'triangles', seamPattern: 'basketball', seamOperation: 'grooved' },
    typed: { seamWidth: 36 },
    outcome: { refused: 'Band thickness must be at most 28.8 mm.' },
  },
  { name: 'a stand label engraved 1,000,000 mm', template: 'stand', changes: {}, typed: { standTextDepth: 1e6 }, outcome: { refused: 'Engraving depth must be at most 5 mm.' } },
  {
    name: 'a ball marking 0 mm deep',
    changes: { markings: [markingAt({})] },
    typed: { markings: [markingAt({ height: 0 })] },
    outcome: { refused: 'Engraving depth of marking "ACE" must be greater than 0 mm.' },
  },
];

describe('designs at the edges of the ranges, at draft', () => {
  it.each(cases.map((c) => [c.name, c] as const))('%s', async (_, edge) => {
    const parameters = recordOf(edge);
    const built = generateDesign(parameters, { kernel });
    if ('refused' in edge.outcome) {
      await expect(built).rejects.toThrow(edge.outcome.refused);
      return;
    }
    const result = await built;
    expectClosedAtSize(parameters, result, edge.outcome.proud);
    if (edge.outcome.cavities !== undefined) expect(cavitiesOf(result)).toBe(edge.outcome.cavities);
    if (edge.outcome.warns) expect(result.stats.warnings).toContain(edge.outcome.warns);
    if (edge.outcome.marked) {
      expect(result.stats.warnings.filter((warning) => warning.endsWith('left out.'))).toEqual([]);
      const bare = await generateDesign({ ...parameters, markings: [] }, { kernel });
      expect(Math.abs(bare.stats.volume - result.stats.volume)).toBeGreaterThan(0.1);
    }
  });
});
