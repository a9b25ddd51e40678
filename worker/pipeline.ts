/**
 * The worker's geometry entry point: one design record in, one finished
 * mesh out (or an error carrying the sentence the studio shows). Decides
 * the radii of the ball's layers, picks the branch for the design kind and
 * body mode, and calls the building steps in their fixed order. Nothing
 * but the loaded kernel is kept between builds.
 */
import type { Manifold } from 'manifold-3d';
import type { DesignParameters } from '../web/model/parameters';
import {
  markingSizeLabel,
  markingSizeLimits,
  sizeLabel,
  sizeLimits,
  sizeRangeProblem,
  type MarkingSizeKey,
  type SizeKey,
} from '../web/model/size-labels';
import {
  applySeams,
  grooveFloor,
  grooveFloorWall,
  groovesTakeSurfaceMessage,
  groovesTooWideForWallMessage,
  requireOuterSurface,
} from './bands';
import {
  applySurfacePattern,
  buildBody,
  buildNetworkShell,
  dropLooseReliefs,
  perforateShell,
  wallTooThickMessage,
} from './bodies';
import {
  finishMesh,
  kernelReturnedPrefix,
  looseShareLimit,
  noGeometryMessage,
  separatedPiecesMessage,
  type FinishStageTimer,
} from './finish';
import { isKernelTrap, loadMeshKernel, retireMeshKernel, type MeshKernel } from './kernel';
import {
  applyLatticeMarkings,
  applyMarkingsWithSeams,
  applyMarkingsWithoutSeams,
  lackingCharactersOfMarking,
  lostMarkingWarning,
  markingLedger,
  markingName,
  missingMarkings,
  type MarkingLedger,
  type MarkingLoss,
  reliefHeight,
  seamHeight,
} from './markings';
import { MaterialRegistry, tagMaterial } from './materials';
import { holesTooLargePrefix } from './perforated-shell';
import type { GenerationRequest, GenerationResult } from './protocol';
import { strutSegments } from './quality';
import { addKeychainLoop, outerRadius, shapeToDiameter } from './shaping';
import { buildLatticeStruts } from './lattice';
import { chooseNetwork } from './sphere-networks';
import { buildStand, socketTooWideMessage, standLabelWarning } from './stand';
import { keepParts, largestPart, partVolumeFloor, release, unionFailedPrefix } from './solids';
import { markingList, type MarkingToBuild } from './marking-outlines';

/** How every sentence for a ball without room for its body ends. */
const noPrintableBodyEnding = ' no printable body.';

/**
 * The sentence for a ball whose layers leave no room for its body, or
 * null when there is room. It names the controls the design shows that
 * take the room: the relief or band height that lowers the body (the
 * higher one, both when they are equal; none when the wall alone is as
 * thick as the radius) and the wall of a shell; of a lattice, its struts
 * or its raised bands where either alone takes the radius, else both. A
 * solid ball has no wall: only a height that reaches its centre takes its
 * body away.
 */
export function noPrintableBodySentence(parameters: DesignParameters, radii: BallRadii = ballRadii(parameters)): string | null {
  const names: string[] = [];
  if (parameters.mode === 'lattice') {
    if (radii.network > 0) return null;
    // Each of the two that alone takes the radius; both when only together they do.
    const bands = radii.outer - radii.strut - radii.network;
    const strutAlone = radii.strut >= radii.outer;
    const bandsAlone = bands > 0 && bands >= radii.outer;
    if (strutAlone || !bandsAlone) names.push(sizeLabel(parameters, 'featureWidth'));
    if (bandsAlone || (bands > 0 && !strutAlone)) names.push(sizeLabel(parameters, 'seamDepth'));
  } else {
    const wall = parameters.mode === 'solid' ? 0 : parameters.wallThickness;
    if (radii.body > wall) return null;
    // The height that sets the body, unless the wall alone takes the whole radius.
    const lowered = radii.outer > wall;
    if (lowered && radii.relief > 0 && radii.relief >= radii.seam) names.push(sizeLabel(parameters, 'featureHeight'));
    if (lowered && radii.seam > 0 && radii.seam >= radii.relief) names.push(sizeLabel(parameters, 'seamDepth'));
    if (parameters.mode !== 'solid') names.push(sizeLabel(parameters, 'wallThickness'));
  }
  const words = names.map((name, i) => (i === 0 ? name : name.toLowerCase()));
  const text = words.length > 1 ? `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}` : words[0];
  return `${text} ${words.length > 1 ? 'leave' : 'leaves'}${noPrintableBodyEnding}`;
}
export const latticePatternMessage = 'Lattice mode requires a triangle or hexagon pattern.';

/** The sentence for a keychain loop that would float off the ball. */
export const lostLoopWarning = 'The keychain loop cannot touch the ball and is left out.';

/** The sentence for a keychain loop wholly inside a marking that stands over the pole. */
export function buriedLoopWarning(marking: Parameters<typeof markingName>[0]): string {
  return `The keychain loop is covered by marking "${markingName(marking)}" and is left out.`;
}

/**
 * The sentence for a keychain loop left out: off the ball when nothing
 * covers it, else under the first marking in list order whose pieces
 * face the solid about the ring (`covering`, their run identifiers).
 */
function lostLoopSentence(covering: readonly number[], settled: { placed: readonly MarkingToBuild[]; ledger: MarkingLedger }): string {
  const owners = new Set(covering.map((id) => settled.ledger.owners.get(id)));
  const cover = settled.placed.find((marking) => owners.has(marking));
  return cover ? buriedLoopWarning(cover) : lostLoopWarning;
}

/**
 * Loose pieces of a marking up to this volume (mm³) are slivers of its
 * booleans, dropped with the scraps; a larger one is a part of the
 * marking that would come off the ball.
 */
const markingSliverVolume = 0.1;

/** Where every ball body is built about, before it is shaped. */
const ballCentre: [number, number, number] = [0, 0, 0];

/**
 * The ball with every part that finishing would drop already gone, so
 * that it is sized by what is printed. `place` puts the markings onto a
 * copy of the unmarked ball, recording whose pieces are whose. A marking
 * with a piece that comes loose (glyphs over a hole, a plate cut apart by
 * the next marking) is left out as a whole and reported, and the markings
 * are placed again without it; of several markings in one loose piece the
 * one placed last goes. Loose parts of the body itself beyond the share
 * that finishing drops without a word refuse the build. The unmarked ball
 * is taken over. Also gives how far out the dropped pieces of the body
 * reached, for shaping to tell a ball whose outer surface came off, and
 * the markings that placed pieces, in list order (those reported lost
 * on the way among them). The ball keeps one hollow only, the one about
 * its centre (a shell's inside, a lattice sealed all round): pockets its
 * struts, bands and markings close elsewhere are filled.
 */
function settleBall(
  unmarked: Manifold,
  place: (base: Manifold, ledger: MarkingLedger) => Manifold,
  lost: (marking: MarkingToBuild) => void,
): { solid: Manifold; droppedReach: number; placed: MarkingToBuild[]; ledger: MarkingLedger } {
  const skip = new Set<string>();
  try {
    for (;;) {
      const ledger = markingLedger(skip);
      const marked = place(unmarked.translate([0, 0, 0]), ledger);
      const placed = [...new Set(ledger.owners.values())];
      const looseMarkings = new Set<MarkingToBuild>();
      let looseBody = 0;
      let droppedReach = 0;
      const kept = keepParts(marked, (parts, volumes) => {
        const largest = largestPart(volumes);
        if (largest === null) return null;
        parts.forEach((part, i) => {
          if (i === largest || volumes[i] <= partVolumeFloor) return;
          const owners = [...part.getMesh().runOriginalID].map((id) => ledger.owners.get(id));
          const latest = owners.reduce<MarkingToBuild | undefined>(
            (last, owner) => (owner && (!last || placed.indexOf(owner) > placed.indexOf(last)) ? owner : last),
            undefined,
          );
          if (latest && volumes[i] > markingSliverVolume) looseMarkings.add(latest);
          else if (!latest) {
            looseBody += volumes[i];
            droppedReach = Math.max(droppedReach, outerRadius(part));
          }
        });
        return [largest];
      }, { join: true, hollowAround: ballCentre });
      if (looseMarkings.size > 0) {
        release(kept.solid);
        for (const marking of looseMarkings) {
          skip.add(String(marking.id));
          lost(marking);
        }
        continue;
      }
      if (looseBody > looseShareLimit * Math.abs(kept.wholeVolume)) {
        release(kept.solid);
        throw new Error(separatedPiecesMessage);
      }
      return { solid: kept.solid, droppedReach, placed, ledger };
    }
  } finally {
    release(unmarked);
  }
}

/**
 * The first size the build would use that lies outside what it makes (a
 * number typed into a box, or a stored value, reaches the worker as it
 * is), as the sentence that names it with the editor's label; null when
 * every size is usable. Only the sizes this design's build reads are
 * checked: the body's, then each marking's in list order, named by the
 * marking. Sizes bounded by others (the loop's hole by its diameter, the
 * socket by the base, the label by the front) keep those bounds.
 */
export function sizeProblem(parameters: DesignParameters): string | null {
  const sizes: SizeKey[] = [];
  if (parameters.designKind === 'stand') {
    sizes.push('standBallDiameter', 'standSocketDepth', 'standClearance', 'standBaseSize', 'standHeight');
    if (typeof parameters.standText === 'string' && parameters.standText.trim() !== '') {
      sizes.push('standTextSize', 'standTextDepth');
    }
  } else {
    sizes.push('diameter');
    if (parameters.shape === 'rugby') sizes.push('rugbyAspectRatio');
    if (parameters.mode === 'shell' || parameters.mode === 'perforated') sizes.push('wallThickness');
    if (parameters.mode === 'lattice' || parameters.pattern !== 'none') sizes.push('featureWidth');
    if (parameters.pattern !== 'none' && (parameters.mode === 'solid' || parameters.mode === 'shell')) {
      sizes.push('featureHeight');
    }
    if (parameters.seamPattern !== 'none') sizes.push('seamWidth', 'seamDepth');
    if (parameters.seamPattern === 'baseball') sizes.push('baseballStitchThickness');
    if (parameters.keychainEnabled === true) {
      sizes.push('keychainOuterDiameter', 'keychainHoleDiameter', 'keychainSurfaceOffset');
    }
  }
  for (const key of sizes) {
    const problem = sizeRangeProblem(sizeLabel(parameters, key), parameters[key], sizeLimits[key], parameters);
    if (problem) return problem;
  }
  if (parameters.designKind === 'stand') return null;
  for (const marking of markingList(parameters)) {
    const keys: MarkingSizeKey[] = ['size', 'height'];
    // Only a marking on the surface stands on a frame plate.
    if (parameters.seamPattern === 'none' || marking.placement === 'surface') keys.push('framePadding', 'frameHeight');
    for (const key of keys) {
      // A frame size or height the marking does not carry (the legacy one has no height) is the plate's default.
      if ((key === 'framePadding' || key === 'frameHeight') && marking[key] === undefined) continue;
      const label = `${markingSizeLabel(marking, key)} of marking "${markingName(marking)}"`;
      const problem = sizeRangeProblem(label, marking[key], markingSizeLimits[key], parameters);
      if (problem) return problem;
    }
  }
  return null;
}

/** Radii of one ball build, in millimetres. */
export interface BallRadii {
  /** Outer radius: half the diameter. */
  outer: number;
  /** How far a raised relief stands out of the body. */
  relief: number;
  /** How far raised seams stand out of the body. */
  seam: number;
  /** The plain body beneath raised reliefs and raised seams. */
  body: number;
  /** Lattice struts: their radius, and the radius their centres run on. */
  strut: number;
  network: number;
  /** Where band markings sit: the top of raised or lattice seam bands, the floor of grooves. */
  band: number;
}

type RadiiKeys = Pick<
  DesignParameters,
  'diameter' | 'mode' | 'pattern' | 'effect' | 'featureHeight' | 'featureWidth' | 'seamPattern' | 'seamOperation' | 'seamDepth'
>;

export function ballRadii(parameters: RadiiKeys): BallRadii {
  const outer = parameters.diameter / 2;
  const relief = reliefHeight(parameters);
  const seam = seamHeight(parameters);
  const body = outer - Math.max(relief, seam);
  const raisedSeams = parameters.seamPattern !== 'none' && parameters.seamOperation === 'raised';
  const lattice = parameters.mode === 'lattice';
  const strut = parameters.featureWidth / 2;
  const network = outer - strut - (raisedSeams ? parameters.seamDepth : 0);
  // A lattice band lies no lower than the struts' centre line (see seamBandRadii).
  const band =
    parameters.seamOperation === 'raised'
      ? outer
      : lattice
        ? Math.max(outer - parameters.seamDepth, network)
        : body - parameters.seamDepth;
  return { outer, relief, seam, body, strut, network, band };
}

/** Named stages of a build, for measuring where its time goes. */
export type BuildStep =
  | 'kernel'
  | 'stand'
  | 'lattice'
  | 'body'
  | 'pattern'
  | 'tag'
  | 'seams'
  | 'markings'
  | 'shape'
  | 'loop'
  | `finish ${string}`;

/**
 * Receives the milliseconds of each stage. With a timer, the solid is
 * evaluated at the end of every stage, so that the kernel's deferred
 * booleans are counted in the stage that asked for them.
 */
export type BuildStepTimer = (step: BuildStep, milliseconds: number) => void;

export interface GenerateOptions {
  /** The kernel, or its pending load; `loadMeshKernel()` when not given. */
  kernel?: MeshKernel | PromiseLike<MeshKernel>;
  timer?: BuildStepTimer;
}

/**
 * The worker's own sentences for a design it cannot build, which reach the
 * studio as they are; the two kernel reports carry the kernel's status word.
 */
const ownSentences: ReadonlySet<string> = new Set([
  latticePatternMessage,
  noGeometryMessage,
  separatedPiecesMessage,
  wallTooThickMessage,
  socketTooWideMessage,
  groovesTakeSurfaceMessage,
  groovesTooWideForWallMessage,
]);
const ownSentenceStarts = [unionFailedPrefix, kernelReturnedPrefix, holesTooLargePrefix];
const ownSentenceEnds = [noPrintableBodyEnding];

/**
 * What the studio is told of a failed build: the error itself when it
 * carries one of the worker's own sentences; anything else (an engine
 * fault, a kernel status description, a value that is no error) is a
 * setting the build could not make, told as the no-geometry sentence,
 * with the original kept as its cause.
 */
function shownFailure(error: unknown): Error {
  if (error instanceof Error) {
    const text = error.message;
    if (ownSentences.has(text) || ownSentenceStarts.some((start) => text.startsWith(start))) return error;
    if (ownSentenceEnds.some((end) => text.endsWith(end))) return error;
  }
  return new Error(noGeometryMessage, { cause: error });
}

/** The finished mesh of a design, or an error whose message is the text to show. */
export async function generateDesign(parameters: DesignParameters, options: GenerateOptions = {}): Promise<GenerationResult> {
  const startTime = performance.now();
  const kernel = await (options.kernel ?? loadMeshKernel());
  const timer = options.timer;
  let clock = performance.now();
  timer?.('kernel', clock - startTime);
  const lap = <T>(step: BuildStep, value: T): T => {
    if (!timer) return value;
    if (value && typeof (value as { status?: unknown }).status === 'function') (value as unknown as Manifold).status();
    const now = performance.now();
    timer(step, now - clock);
    clock = now;
    return value;
  };
  const finishTimer = timer && ((stage: string, ms: number) => timer(`finish ${stage}`, ms));
  const registry = new MaterialRegistry();
  const problem = sizeProblem(parameters);
  if (problem) throw new Error(problem);
  try {
    return buildDesign(kernel, parameters, registry, startTime, lap, finishTimer);
  } catch (error) {
    if (isKernelTrap(error)) retireMeshKernel(kernel);
    throw shownFailure(error);
  }
}

/** The build of a design whose sizes are all within range, after the kernel is ready. */
function buildDesign(
  kernel: MeshKernel,
  parameters: DesignParameters,
  registry: MaterialRegistry,
  startTime: number,
  lap: <T>(step: BuildStep, value: T) => T,
  finishTimer: FinishStageTimer | undefined,
): GenerationResult {
  if (parameters.designKind === 'stand') {
    const stand = lap('stand', buildStand(kernel, parameters, registry));
    const result = finishMesh(stand, parameters, registry, startTime, 'y', finishTimer);
    return withWarnings(result, [standLabelWarning(parameters)]);
  }

  // Markings that cannot be placed are left out and named in the warnings.
  const lostMarkings: string[] = [];
  const lostIds = new Set<string>();
  const lost = (marking: MarkingToBuild, loss?: MarkingLoss) => {
    lostIds.add(String(marking.id));
    lostMarkings.push(lostMarkingWarning(marking, loss));
  };

  const radii = ballRadii(parameters);
  const noBody = noPrintableBodySentence(parameters, radii);
  if (noBody) throw new Error(noBody);
  const hasSeams = parameters.seamPattern !== 'none';
  let solid: Manifold;
  // The marked ball with its loose parts gone, and how far out the dropped ones reached.
  let settled: ReturnType<typeof settleBall>;

  if (parameters.mode === 'lattice') {
    if (parameters.pattern === 'dots' || parameters.pattern === 'spikes') throw new Error(latticePatternMessage);
    const network = chooseNetwork(parameters);
    solid = lap(
      'lattice',
      buildLatticeStruts(kernel, network, radii.network, radii.strut, strutSegments(parameters.quality), 'enveloped'),
    );
    solid = lap('tag', tagMaterial(solid, registry, 'body'));
    solid = lap('seams', applySeams(kernel, solid, parameters, radii.network, radii.outer, registry, true));
    settled = settleBall(solid, (base, ledger) =>
      hasSeams
        ? applyMarkingsWithSeams(kernel, base, parameters, radii.band, radii.outer, registry, lost, ledger)
        : applyLatticeMarkings(kernel, base, parameters, radii.outer, registry, lost, ledger),
    lost);
  } else {
    const networkShell =
      parameters.mode === 'perforated' && (parameters.pattern === 'hexagons' || parameters.pattern === 'triangles');
    const footballShell = networkShell && parameters.seamPattern === 'football';
    solid = lap(
      'body',
      networkShell ? buildNetworkShell(kernel, parameters, radii.body) : buildBody(kernel, radii.body, parameters),
    );
    if (parameters.mode === 'perforated' && parameters.pattern !== 'none' && !networkShell) {
      solid = lap('pattern', perforateShell(kernel, solid, parameters, radii.body));
    }
    if (parameters.mode !== 'perforated') {
      solid = lap('pattern', applySurfacePattern(kernel, solid, parameters, radii.body, radii.outer));
    }
    solid = lap('tag', tagMaterial(solid, registry, 'body'));
    const hollowInner = parameters.mode === 'solid' ? undefined : radii.body - parameters.wallThickness;
    let bandRadius = radii.band;
    // A football shell is built of the seam network itself and gets no second set of bands.
    if (!footballShell) {
      const seamed = applySeams(kernel, solid, parameters, radii.body, radii.outer, registry, false, hollowInner);
      // Grooves across a raised relief can cut pieces of it off the body; they go before the ball is sized.
      const cutsRelief = radii.relief > 0 && hasSeams && parameters.seamOperation !== 'raised';
      solid = lap('seams', cutsRelief ? dropLooseReliefs(kernel, seamed, hollowInner === undefined ? 0 : hollowInner + grooveFloorWall / 2) : seamed);
      if (hasSeams && parameters.seamOperation !== 'raised') solid = requireOuterSurface(kernel, solid, parameters, radii.body);
      // Band markings sit on the groove's floor as cut: shallower where it is held off a hollow
      // body's inner surface, or where a rounded groove keeps its crown at the surface.
      const floor = grooveFloor(kernel, parameters, radii.body, radii.outer, hollowInner);
      if (floor !== null) bandRadius = Math.max(bandRadius, floor);
    }
    settled = settleBall(solid, (base, ledger) =>
      hasSeams
        ? applyMarkingsWithSeams(kernel, base, parameters, bandRadius, radii.outer, registry, lost, ledger)
        : applyMarkingsWithoutSeams(kernel, base, parameters, radii.outer, registry, lost, ledger),
    lost);
  }

  lap('markings', settled.solid);
  const shaped = shapeToDiameter(settled.solid, parameters, settled.droppedReach);
  lap('shape', shaped.solid);
  solid = lap(
    'loop',
    addKeychainLoop(kernel, shaped.solid, parameters, registry, shaped.center, shaped.keychainPole, (covering) =>
      lostMarkings.push(lostLoopSentence(covering, settled)),
    ),
  );
  const result = finishMesh(solid, parameters, registry, startTime, undefined, finishTimer);
  // What the mesh shows of each marking decides whether it is there: one whose outline left no
  // triangle is named with the reason, and only those it shows are told of missing characters.
  const placed = settled.placed.filter((marking) => !lostIds.has(String(marking.id)));
  for (const { marking, loss } of missingMarkings(settled.ledger, placed, registry.meshed)) lost(marking, loss);
  const built = placed.filter((marking) => !lostIds.has(String(marking.id)));
  return withWarnings(result, [...lostMarkings, ...built.map(lackingCharactersOfMarking)]);
}

/** Appends the warnings of the building steps after those of finishing, each once. */
function withWarnings(result: GenerationResult, warnings: readonly (string | null)[]): GenerationResult {
  for (const warning of warnings) {
    if (warning !== null && !result.stats.warnings.includes(warning)) result.stats.warnings.push(warning);
  }
  return result;
}

/** The worker's handler of one request: builds its design once the kernel is ready. */
export function handleGenerationRequest(
  kernel: MeshKernel | PromiseLike<MeshKernel>,
  request: GenerationRequest,
): Promise<GenerationResult> {
  return generateDesign(request.parameters, { kernel });
}
