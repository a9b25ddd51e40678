import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openStudio, type StudioSession } from '../testing/browser';
import { decodePng, type RgbaImage } from './test-page/decode-png';
import { preferredViewDirection } from './view-direction';

const stageWidth = 800;
const stageHeight = 500;
const body = '#d2452b';
const detail = '#2f6fd0';
const marking = '#1c7a3a';
const colors = { color: body, detailColor: detail, markingColor: marking };

type Pixel = [number, number, number];
const isBody = ([r, g, b]: Pixel) => r > 120 && r - g > 60 && r - b > 70;
const isDetail = ([r, g, b]: Pixel) => b > 120 && b - r > 60;
const isMarking = ([r, g, b]: Pixel) => g > 80 && g - r > 40 && g - b > 25;
/** Neutral pixels clearly darker than the page's light background: grid lines and shadow. */
const isFloorMark = ([r, g, b]: Pixel) =>
  Math.max(r, g, b) - Math.min(r, g, b) < 12 && (r + g + b) / 3 < 234 && (r + g + b) / 3 > 150;

function count(image: RgbaImage, test: (p: Pixel) => boolean, rows: [number, number] = [0, image.height]): number {
  let n = 0;
  for (let y = rows[0]; y < rows[1]; y += 1) {
    for (let x = 0; x < image.width; x += 1) {
      const i = (y * image.width + x) * 4;
      if (test([image.data[i], image.data[i + 1], image.data[i + 2]])) n += 1;
    }
  }
  return n;
}

describe('preview viewport in the browser', () => {
  let session: StudioSession;
  let outDir: string;

  const page = () => session.page;
  type Api = Window['viewportTest'];
  /** Calls a method of the test page's API with arguments serialised into the page. */
  const run = <K extends keyof Api>(method: K, ...args: Parameters<Api[K]>) =>
    page().evaluate(
      ([name, list]) => (window.viewportTest[name] as (...a: unknown[]) => unknown)(...(list as unknown[])),
      [method, args] as const,
    ) as Promise<Awaited<ReturnType<Api[K]>>>;
  async function screenshot(name?: string): Promise<RgbaImage> {
    await run('frames', 3);
    const png = await page().screenshot(name ? { path: join(outDir, `${name}.png`) } : {});
    return decodePng(new Uint8Array(png));
  }

  beforeAll(async () => {
    outDir = await mkdtemp(join(tmpdir(), 'viewport-page-'));
    await build({
      configFile: resolve(process.cwd(), 'web/viewport/test-page/vite.config.ts'),
      build: { outDir: join(outDir, 'site'), emptyOutDir: true },
      logLevel: 'error',
    });
    session = await openStudio({ folder: join(outDir, 'site'), viewport: { width: stageWidth, height: stageHeight } });
    await page().waitForFunction(() => window.viewportTest?.mounted());
  });

  afterAll(async () => {
    await session?.close();
    if (outDir) await rm(outDir, { recursive: true, force: true });
  });

  it('shows only the floor, seen from the start position, before any result', async () => {
    const state = await run('summary');
    expect(state.camera.map((v) => Number(v.toFixed(6)))).toEqual([84, 58, 92]);
    expect(state.target).toEqual([0, 0, 0]);
    expect([state.gridHeight, state.shadowFloorHeight, state.meshes]).toEqual([-42, -42.2, 0]);
    expect(state.surface).toEqual([stageWidth, stageHeight]);
    expect(await run('capture')).toBeNull();

    const shot = await screenshot('empty');
    expect(count(shot, isFloorMark)).toBeGreaterThan(2000);
    expect(count(shot, isBody)).toBe(0);
  });

  it('shows a kernel-built ball in its colours, lit, over the grid', async () => {
    const state = await run('showKernelBall', { radius: 36, color: '#d2452b', detailColor: '#2f6fd0' });
    expect(state.meshes).toBe(1);
    expect(new Set(state.groups.map((g) => g[2]))).toEqual(new Set([0, 1]));
    expect(state.materialColors).toEqual([body, detail, '#20231f']);

    const shot = await screenshot('kernel-ball');
    const bodyPixels = count(shot, isBody);
    expect(bodyPixels).toBeGreaterThan(50_000);
    expect(count(shot, isDetail)).toBeGreaterThan(10_000);
    // Lit, not flat: the body colour spans a wide range of brightness across the sphere.
    const reds: number[] = [];
    for (let i = 0; i < shot.data.length; i += 4) {
      if (isBody([shot.data[i], shot.data[i + 1], shot.data[i + 2]])) reds.push(shot.data[i]);
    }
    reds.sort((a, b) => a - b);
    expect(reds[Math.floor(reds.length * 0.95)] - reds[Math.floor(reds.length * 0.05)]).toBeGreaterThan(30);
    // The grid shows around the model's foot.
    expect(count(shot, isFloorMark, [Math.floor(stageHeight * 0.6), stageHeight])).toBeGreaterThan(1000);
  });

  it('shows a template built by the generation client and worker', async () => {
    const state = await run('showTemplate', 'tennis', { ballColor: body, detailColor: detail, quality: 'draft' });
    expect(state.meshes).toBe(1);
    expect(state.materialColors.slice(0, 2)).toEqual([body, detail]);
    const shot = await screenshot('template');
    expect(count(shot, isBody)).toBeGreaterThan(20_000);
    // Seam triangles of the build, where it has any, show in the detail colour.
    const hasDetail = state.groups.some((group) => group[2] === 1);
    if (hasDetail) expect(count(shot, isDetail)).toBeGreaterThan(500);
    expect(count(shot, isFloorMark, [Math.floor(stageHeight * 0.6), stageHeight])).toBeGreaterThan(1000);
  });

  describe.each([
    { radius: 5, distance: 48 },
    { radius: 60, distance: 246 },
    { radius: 160, distance: 600 },
  ])('a model of radius $radius', ({ radius, distance }) => {
    it(`is framed from ${distance} mm along the view direction`, async () => {
      const offset: [number, number, number] = [3, 7, -2];
      const state = await run('showFixture', { radius, offset, ...colors });
      await run('frames', 3);
      const settled = await run('summary');
      for (const s of [state, settled]) {
        expect(s.distance).toBeCloseTo(distance, 1);
        s.target.forEach((v, k) => expect(v).toBeCloseTo(offset[k], 3));
        s.camera.forEach((v, k) => expect(v).toBeCloseTo(offset[k] + distance * preferredViewDirection[k], 1));
      }
      expect(state.gridHeight).toBeCloseTo(offset[1] - radius - 0.08 * radius, 2);
      expect(state.shadowFloorHeight).toBeCloseTo(offset[1] - radius - 0.082 * radius, 2);
    });
  });

  it.each([
    { name: 'multicolour', variant: { colorMode: 'multi' as const }, materials: [body, detail, marking], detailShown: true },
    { name: 'single colour', variant: { colorMode: 'single' as const }, materials: [body, body, body], detailShown: false },
    { name: 'a mismatched material list', variant: { colorMode: 'multi' as const, mismatch: true }, materials: [body, detail, marking], detailShown: false },
  ])('draws $name', async ({ variant, materials, detailShown }) => {
    const state = await run('showFixture', { radius: 36, marking: true, ...colors, ...variant });
    expect(state.materialColors).toEqual(materials);
    if (variant.mismatch) expect(state.groups).toEqual([[0, 48 * 96 * 6, 0]]);
    else expect(state.groups.length).toBeGreaterThan(3);

    const shot = await screenshot();
    expect(count(shot, isBody)).toBeGreaterThan(30_000);
    const details = count(shot, isDetail);
    const markings = count(shot, isMarking);
    if (detailShown) {
      expect(details).toBeGreaterThan(5_000);
      expect(markings).toBeGreaterThan(5_000);
    } else {
      expect(details + markings).toBe(0);
    }
  });

  it('takes the accent colour for a result without a body colour and re-frames when it changes', async () => {
    const shown = await run('showFixture', { radius: 36 });
    expect(shown.materialColors).toEqual(['#7fa84f', '#f2f1ea', '#20231f']);

    // Orbit away, then change the colour while the orbit is still coasting.
    await page().mouse.move(500, 320);
    await page().mouse.down();
    await page().mouse.move(700, 260, { steps: 8 });
    await page().mouse.up();
    const orbited = await run('summary');
    expect(Math.hypot(...orbited.camera.map((v, k) => v - shown.camera[k]))).toBeGreaterThan(5);

    const recoloured = await run('setAccent', body);
    expect(recoloured.materialColors[0]).toBe(body);
    await run('frames', 20);
    const settled = await run('summary');
    settled.camera.forEach((v, k) => expect(v).toBeCloseTo(shown.camera[k], 3));
  });

  it('orbits and zooms within 28 to 600 mm but never pans', async () => {
    await run('showFixture', { radius: 5, ...colors });
    await page().mouse.move(500, 320);
    const distance = async () => (await run('summary')).distance;
    for (let i = 0; i < 3; i += 1) await page().mouse.wheel(0, -2000);
    await expect.poll(distance).toBeCloseTo(28, 3);
    for (let i = 0; i < 4; i += 1) await page().mouse.wheel(0, 5000);
    await expect.poll(distance).toBeCloseTo(600, 3);

    await page().mouse.down({ button: 'right' });
    await page().mouse.move(650, 400, { steps: 6 });
    await page().mouse.up({ button: 'right' });
    await run('frames', 4);
    const after = await run('summary');
    expect(after.target).toEqual([0, 0, 0]);
  });

  it('holds its GPU objects steady over many rebuilds', async () => {
    await run('showFixture', { radius: 36, ...colors });
    const first = await run('summary');
    for (let i = 0; i < 24; i += 1) {
      const variant = { radius: 10 + (i % 7) * 15, marking: i % 2 === 0, colorMode: i % 3 === 0 ? ('single' as const) : ('multi' as const), mismatch: i % 5 === 0, ...colors };
      await run('showFixture', variant);
      if (i % 8 === 0) await run('showKernelBall', { radius: 20 + i, segments: 48, ...colors });
      if (i % 4 === 0) await run('setAccent', i % 8 === 0 ? '#123456' : '#654321');
    }
    await run('showFixture', { radius: 36, ...colors });
    const last = await run('summary');
    expect(last.meshes).toBe(1);
    expect(last.memory).toEqual(first.memory);
    expect(last.programs).toBeLessThanOrEqual(first.programs);
  });

  describe('captureThumbnail', () => {
    const fill = [0xf7, 0xf8, 0xf4];

    it.each([
      { name: 'a wide stage has bands above and below', size: [1000, 500], bands: 'rows' },
      { name: 'a tall stage has bands at the sides', size: [400, 640], bands: 'columns' },
    ])('$name', async ({ size, bands }) => {
      await run('setStageSize', size[0], size[1]);
      await run('showFixture', { radius: 36, ...colors });
      const url = await run('capture');
      expect(url).toMatch(/^data:image\/webp;base64,/);
      const decoded = await run('inspectImage', url!);
      expect([decoded.width, decoded.height]).toEqual([480, 300]);
      const image = decodePng(new Uint8Array(Buffer.from(decoded.png.split(',')[1], 'base64')));

      // The picture is scaled to fit: 480 x 240 for 1000 x 500, 187.5 x 300 for 400 x 640.
      const inBand = (x: number, y: number) => (bands === 'rows' ? y < 28 || y >= 272 : x < 143 || x >= 337);
      let worstBand = 0;
      let picture = { body: 0, all: 0 };
      for (let y = 0; y < 300; y += 1) {
        for (let x = 0; x < 480; x += 1) {
          const i = (y * 480 + x) * 4;
          const p: Pixel = [image.data[i], image.data[i + 1], image.data[i + 2]];
          if (inBand(x, y)) worstBand = Math.max(worstBand, ...p.map((v, k) => Math.abs(v - fill[k])));
          else {
            picture.all += 1;
            if (isBody(p)) picture.body += 1;
          }
        }
      }
      expect(worstBand).toBeLessThanOrEqual(4);
      expect(picture.body / picture.all).toBeGreaterThan(0.2);
    });

    it('writes JPEG where the engine hands back PNG for WebP', async () => {
      await run('setStageSize', stageWidth, stageHeight);
      const url = await page().evaluate(() => {
        const original = HTMLCanvasElement.prototype.toDataURL;
        HTMLCanvasElement.prototype.toDataURL = function (type?: string, quality?: number) {
          return original.call(this, type === 'image/webp' ? 'image/png' : type, quality);
        };
        try {
          return window.viewportTest.capture();
        } finally {
          HTMLCanvasElement.prototype.toDataURL = original;
        }
      });
      expect(url).toMatch(/^data:image\/jpeg;base64,/);
      const decoded = await run('inspectImage', url!);
      expect([decoded.width, decoded.height]).toEqual([480, 300]);
    });
  });

  it('follows the size of its element', async () => {
    const state = await run('setStageSize', 720, 360);
    expect(state.surface).toEqual([720, 360]);
    const width = await page().evaluate(() => (document.querySelector('.viewport-canvas canvas') as HTMLCanvasElement).clientWidth);
    expect(width).toBe(720);
    await run('setStageSize', stageWidth, stageHeight);
  });

  describe('draws only when the picture can change', () => {
    const rendered = async () => (await run('summary')).rendered;
    /**
     * Waits until the stage asks for no more frames, then counts its draws over the next frames of
     * the page, which it would draw in if anything still moved. The picture drawn last must stay
     * on the page meanwhile.
     */
    async function drawsAtRest(): Promise<number> {
      await page().waitForFunction(() => window.viewportTest.summary().atRest);
      const before = await rendered();
      await run('frames', 5);
      return (await rendered()) - before;
    }
    async function drag(from: [number, number], to: [number, number]) {
      await page().mouse.move(...from);
      await page().mouse.down();
      await page().mouse.move(...to, { steps: 3 });
      await page().mouse.up();
    }

    beforeAll(async () => {
      await run('setStageSize', stageWidth, stageHeight);
      await run('showFixture', { radius: 36, ...colors });
      await run('frames', 3);
    });

    it.each([
      { name: 'a new model', act: () => run('showAgain') },
      { name: 'a zoom', act: () => page().mouse.move(400, 250).then(() => page().mouse.wheel(0, -400)) },
      { name: 'a resize', act: () => run('setStageSize', 640, 420) },
      { name: 'a thumbnail', act: () => run('capture') },
    ])('draws after $name, then idles showing the current picture', async ({ act }) => {
      const before = await rendered();
      await act();
      await expect.poll(rendered).toBeGreaterThan(before);
      expect(await drawsAtRest()).toBe(0);
      const idle = await screenshot();
      expect(count(idle, isBody)).toBeGreaterThan(10_000);
      await run('redraw');
      const redrawn = await screenshot();
      expect(Buffer.from(idle.data).equals(Buffer.from(redrawn.data))).toBe(true);
      await run('setStageSize', stageWidth, stageHeight);
    });

    it('keeps drawing while an orbit coasts and stops when it comes to rest', async () => {
      // A short drag close in: the camera coasts on for fewer frames before it comes to rest.
      await run('showAgain');
      await page().mouse.move(400, 250);
      await page().mouse.wheel(0, -2000);
      await run('frames', 3);
      expect(await drawsAtRest()).toBe(0);
      await drag([400, 250], [403, 250]);
      const released = await run('summary');
      await run('frames', 3);
      const coasting = await run('summary');
      expect(coasting.rendered).toBeGreaterThan(released.rendered);
      expect(Math.hypot(...coasting.camera.map((v, k) => v - released.camera[k]))).toBeGreaterThan(0.01);
      await page().waitForFunction(() => window.viewportTest.summary().atRest);
      const rest = await run('summary');
      await run('frames', 5);
      const after = await run('summary');
      expect([after.camera, after.rendered]).toEqual([rest.camera, rest.rendered]);
      // At rest because the orbit ran out, not because the frames stopped while it still coasted:
      // what is left of it would not move the picture by a pixel.
      const leftover = await run('leftoverMotion');
      expect(leftover.moved).toBeLessThan(leftover.pixel);
    });
  });

  it('removes its canvas on tear-down and starts afresh when mounted again', async () => {
    await run('setMounted', false);
    expect(await page().evaluate(() => [window.viewportTest.mounted(), document.querySelectorAll('canvas').length])).toEqual([false, 0]);
    expect(await run('capture')).toBeNull();
    await run('setMounted', true);
    const state = await run('summary');
    expect(state.meshes).toBe(1);
    expect(session.errors).toEqual([]);
  });
});
