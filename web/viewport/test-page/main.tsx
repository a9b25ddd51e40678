// Test page for the preview viewport. The browser tests drive it through `window.viewportTest`:
// they hand it a result, then read the stage's camera, floor, materials and GPU counters and take
// screenshots. Results come from three sources, all handed over through `present`: a template's
// real build through the generation client and worker, a banded ball built by the kernel in a
// worker of this page, and hand-made fixtures for exact sizes and broken material lists.
import { StrictMode, useRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { PreviewViewport, type PreviewViewportHandle } from '../PreviewViewport';
import type { PreviewSource } from '../preview-model';
import type { PreviewStage } from '../preview-stage';
import { sphereFixture, type FixtureOptions } from './fixtures';
import { buildKernelBall, type KernelBallOptions } from './kernel-source';
import { buildTemplate } from './template-source';
import type { DesignParameters } from '../../model/parameters';

export interface StageSummary {
  camera: [number, number, number];
  target: [number, number, number];
  distance: number;
  gridHeight: number;
  shadowFloorHeight: number;
  meshes: number;
  groups: Array<[number, number, number]>;
  materialColors: string[];
  memory: { geometries: number; textures: number };
  programs: number;
  surface: [number, number];
  pixelRatio: number;
  /** Draws of the scene since the stage was set up. */
  rendered: number;
  /** The stage has no frame requested: nothing it shows moves until something asks for a frame. */
  atRest: boolean;
}

interface PageState {
  ball: PreviewSource | null;
  accentColor: string;
  mounted: boolean;
}

const stageElement = document.getElementById('stage')!;
let stage: PreviewStage | null = null;
let handle: PreviewViewportHandle | null = null;
let setPageState: (update: (state: PageState) => PageState) => void = () => {};
let lastBuilt: PreviewSource | null = null;

function Page() {
  const [state, setState] = useState<PageState>({ ball: null, accentColor: '#7fa84f', mounted: true });
  const handleRef = useRef<PreviewViewportHandle>(null);
  setPageState = setState;
  if (!state.mounted) return null;
  return (
    <PreviewViewport
      ball={state.ball}
      accentColor={state.accentColor}
      ref={(value) => {
        handleRef.current = value;
        handle = value;
      }}
      onStage={(value) => (stage = value)}
    />
  );
}

function nextFrames(count = 2): Promise<void> {
  return new Promise((done) => {
    const step = (left: number) => (left === 0 ? done() : requestAnimationFrame(() => step(left - 1)));
    step(count);
  });
}

function update(change: (state: PageState) => PageState): Promise<void> {
  flushSync(() => setPageState(change));
  return nextFrames();
}

function summary(): StageSummary {
  if (!stage) throw new Error('The viewport is not mounted.');
  const { camera, controls, renderer } = stage;
  const mesh = stage.model.children[0] as import('three').Mesh | undefined;
  const materials = mesh ? (mesh.material as import('three').MeshStandardMaterial[]) : [];
  return {
    camera: camera.position.toArray() as [number, number, number],
    target: controls.target.toArray() as [number, number, number],
    distance: camera.position.distanceTo(controls.target),
    gridHeight: stage.grid.position.y,
    shadowFloorHeight: stage.shadowFloor.position.y,
    meshes: stage.model.children.length,
    groups: mesh ? mesh.geometry.groups.map((g) => [g.start, g.count, g.materialIndex ?? 0]) : [],
    materialColors: materials.map((m) => `#${m.color.getHexString()}`),
    memory: { ...renderer.info.memory },
    programs: renderer.info.programs?.length ?? 0,
    surface: [renderer.domElement.width, renderer.domElement.height],
    pixelRatio: renderer.getPixelRatio(),
    rendered: renderer.info.render.frame,
    atRest: stage.atRest,
  };
}

/** Shows a result as the stage would hand it over: a new result object each time. */
async function present(ball: PreviewSource): Promise<StageSummary> {
  lastBuilt = ball;
  await update((state) => ({ ...state, ball }));
  return summary();
}

const api = {
  summary,
  showFixture: (options: FixtureOptions) => present(sphereFixture(options)),
  showKernelBall: async (options: KernelBallOptions) => present(await buildKernelBall(options)),
  showTemplate: async (templateId: string, overrides?: Partial<DesignParameters>) =>
    present(await buildTemplate(templateId, overrides)),
  /** Shows the last result again as a fresh object, as a rebuild with equal output would. */
  showAgain: () => present({ ...lastBuilt! }),
  setAccent: async (accentColor: string) => {
    await update((state) => ({ ...state, accentColor }));
    return summary();
  },
  setStageSize: async (width: number, height: number) => {
    stageElement.style.width = `${width}px`;
    stageElement.style.height = `${height}px`;
    // The stage hears of the new size in a frame's rendering steps, after its callbacks.
    const fitted = () => {
      const surface = stage?.renderer.domElement.style;
      return !surface || (surface.width === `${width}px` && surface.height === `${height}px`);
    };
    while (!fitted()) await nextFrames(1);
    await nextFrames();
    return summary();
  },
  setMounted: (mounted: boolean) => update((state) => ({ ...state, mounted })),
  mounted: () => stage !== null,
  capture: () => handle?.captureThumbnail() ?? null,
  /** Re-encodes an image data URL losslessly as PNG, with its decoded size. */
  inspectImage: async (url: string) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    canvas.getContext('2d')!.drawImage(image, 0, 0);
    return { width: canvas.width, height: canvas.height, png: canvas.toDataURL('image/png') };
  },
  frames: nextFrames,
  /**
   * Lets the controls apply all that is left of the last gesture, as further frames would, and
   * answers how far that takes the camera, beside the size of a pixel of the picture at the
   * distance of the orbit's centre (both in mm).
   */
  leftoverMotion: () => {
    const { camera, controls, renderer } = stage!;
    const start = camera.position.clone();
    const last = start.clone();
    for (let update = 0; update < 10_000; update += 1) {
      controls.update();
      const step = camera.position.distanceTo(last);
      last.copy(camera.position);
      if (step < 1e-9) break;
    }
    const distance = camera.position.distanceTo(controls.target);
    const viewHeight = 2 * distance * Math.tan((camera.fov * Math.PI) / 360);
    return { moved: camera.position.distanceTo(start), pixel: viewHeight / renderer.domElement.clientHeight };
  },
  /** Has the stage draw its scene again at the next frame, as if something had changed. */
  redraw: () => {
    stage?.invalidate();
    return nextFrames();
  },
};

declare global {
  interface Window {
    viewportTest: typeof api;
  }
}

stageElement.style.width = `${window.innerWidth}px`;
stageElement.style.height = `${window.innerHeight}px`;
createRoot(stageElement).render(
  <StrictMode>
    <Page />
  </StrictMode>,
);
window.viewportTest = api;
