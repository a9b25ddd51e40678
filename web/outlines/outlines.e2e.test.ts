// The outline modules in a real browser: fonts served as built assets, the platform's image decoder
// and canvas for raster logos, and the browser's own XML parser for SVG logos.
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchBrowser, serveFolder, type StaticServer } from '../testing/browser';
import { glyphsToVectorData } from './text-outlines';
import { testFont } from './test-fonts';
import type { OutlineFont } from './fonts';

type PageOutlines = typeof import('./index') & { pairKerning: typeof import('./kerning').pairKerning };
declare global {
  interface Window {
    outlines: PageOutlines;
  }
}

let folder: string;
let server: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'outline-page-'));
  await build({
    configFile: resolve(process.cwd(), 'web/outlines/test-page/vite.config.ts'),
    build: { outDir: folder },
    logLevel: 'warn',
  });
  server = await serveFolder(folder);
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.goto(server.url + '/');
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

describe('marking fonts served with the page', () => {
  it('emits the three WOFF files as hashed assets', () => {
    const assets = readdirSync(join(folder, 'assets')).filter((name) => name.endsWith('.woff'));
    expect(assets.map((name) => name.replace(/-[\w-]{8}\.woff$/, '')).sort()).toEqual([
      'inter-latin-600-normal',
      'nunito-latin-700-normal',
      'space-mono-latin-700-normal',
    ]);
  });

  it.each(['modern', 'rounded', 'technical'] as OutlineFont[])(
    'builds the same %s outlines in the page as from the installed file',
    async (key) => {
      const inPage = await page.evaluate(([font]) => window.outlines.textToVectorData('Brivel 42', font), [key] as const);
      expect(inPage).toBe(glyphsToVectorData('Brivel 42', testFont(key)));
    },
  );

  it('kerns Inter as the browser\u2019s own text shaper does', async () => {
    const pairs = ['AT', 'AV', 'To', 'Ty', 'LT', 'Wa', 'HH', 'r.', 'F,'];
    const result = await page.evaluate(async (list) => {
      const { markingFonts, loadOutlineFont, pairKerning } = window.outlines;
      const face = new FontFace('OutlineInter', `url(${markingFonts.modern.url})`);
      document.fonts.add(await face.load());
      const font = await loadOutlineFont('modern');
      const context = document.createElement('canvas').getContext('2d')!;
      // At one pixel per font unit a measured width is the sum of advances and kerning in units.
      context.font = `${font.unitsPerEm}px OutlineInter`;
      context.fontKerning = 'normal';
      return list.map((pair) => ({
        pair,
        shaper:
          context.measureText(pair).width - context.measureText(pair[0]).width - context.measureText(pair[1]).width,
        ours: pairKerning(font, font.charToGlyph(pair[0]), font.charToGlyph(pair[1])),
      }));
    }, pairs);
    for (const { pair, shaper, ours } of result) expect(ours, pair).toBeCloseTo(shaper, 3);
    expect(result.filter((r) => r.ours !== 0).length).toBeGreaterThan(5);
  });
});

interface LogoResult {
  mask?: string;
  name?: string;
  error?: string;
  revoked: number;
  created: number;
}

/**
 * Draws a test image in the page, encodes it in the given format and prepares it as a logo. `draw`
 * is the body of a function of (context, width, height).
 */
async function prepareDrawn(width: number, height: number, type: string, draw: string): Promise<LogoResult> {
  return page.evaluate(
    async ({ width, height, type, draw }) => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d')!;
      new Function('context', 'width', 'height', draw)(context, width, height);
      const blob = await new Promise<Blob>((done) => canvas.toBlob((b) => done(b!), type, 1));
      const file = new File([blob], `logo.${type.split('/')[1]}`, { type });
      let created = 0;
      let revoked = 0;
      const create = URL.createObjectURL;
      const revoke = URL.revokeObjectURL;
      URL.createObjectURL = (object) => ((created += 1), create(object));
      URL.revokeObjectURL = (url) => ((revoked += 1), revoke(url));
      try {
        const logo = await window.outlines.rasterizeLogo(file);
        return { ...logo, created, revoked };
      } catch (error) {
        return { error: (error as Error).message, created, revoked };
      } finally {
        URL.createObjectURL = create;
        URL.revokeObjectURL = revoke;
      }
    },
    { width, height, type, draw },
  );
}

const rows = (mask: string) => mask.split('/');
const inked = (mask: string) => [...mask].filter((c) => c === '1').length;

describe('rasterizeLogo with the platform decoder and canvas', () => {
  it('a PNG with a transparent background: every covered pixel of the shape, whatever its colour', async () => {
    const logo = await prepareDrawn(
      200,
      200,
      'image/png',
      "context.fillStyle = '#ffe000'; context.fillRect(50, 50, 100, 100);",
    );
    expect(logo.error).toBeUndefined();
    expect(logo.name).toBe('logo.png');
    expect(logo.mask).toHaveLength(4159);
    // 100 of 200 pixels become 31 of 62 cells, from cell 16.5 to 47.5; the soft edges fall either way.
    expect(inked(logo.mask!)).toBeGreaterThanOrEqual(30 * 30);
    expect(inked(logo.mask!)).toBeLessThanOrEqual(32 * 32);
    expect(rows(logo.mask!)[32][32]).toBe('1');
    expect(rows(logo.mask!)[5][5]).toBe('0');
    expect(logo.revoked).toBe(logo.created);
  });

  it('a square JPEG with a dark shape on white: only the dark pixels, never the margin', async () => {
    const logo = await prepareDrawn(
      300,
      300,
      'image/jpeg',
      "context.fillStyle = '#fff'; context.fillRect(0, 0, width, height); context.fillStyle = '#111'; context.fillRect(0, 0, 150, 300);",
    );
    const mask = rows(logo.mask!);
    expect(mask[0]).toBe('0'.repeat(64));
    expect(mask.every((row) => row[0] === '0' && row[63] === '0')).toBe(true);
    expect(mask[32].slice(1, 31)).toBe('1'.repeat(30));
    expect(mask[32].slice(33, 63)).toBe('0'.repeat(30));
  });

  it.each([
    ['wide', 400, 100],
    ['tall', 100, 400],
  ])('a %s opaque JPEG prints its dark part, not its whole rectangle', async (_, width, height) => {
    const logo = await prepareDrawn(
      width,
      height,
      'image/jpeg',
      "context.fillStyle = '#fff'; context.fillRect(0, 0, width, height); context.fillStyle = '#000'; context.fillRect(0, 0, width / 4, height / 4);",
    );
    const count = inked(logo.mask!);
    const rect = width > height ? 62 * 15.5 : 15.5 * 62;
    expect(count).toBeGreaterThan(0);
    expect(count).toBeLessThan(rect / 8);
  });

  it('a fully transparent image gives only "0"', async () => {
    const logo = await prepareDrawn(64, 64, 'image/png', '');
    expect(logo.mask).toBe(Array.from({ length: 64 }, () => '0'.repeat(64)).join('/'));
  });

  it.each([
    ['a 1 × 1 image over the whole 62-cell square', 1, 1, 62, 62],
    ['a 1000 × 1 image 62 cells wide and 1 high', 1000, 1, 62, 1],
  ])('draws %s', async (_, width, height, wide, high) => {
    const logo = await prepareDrawn(width, height, 'image/png', "context.fillStyle = '#000'; context.fillRect(0, 0, width, height);");
    const mask = rows(logo.mask!);
    const inkedRows = mask.filter((row) => row.includes('1'));
    expect(inkedRows).toHaveLength(high);
    expect(Math.max(...inkedRows.map((row) => [...row].filter((c) => c === '1').length))).toBe(wide);
  });

  it('refuses a file the platform cannot decode and releases its address', async () => {
    const result = await page.evaluate(async () => {
      let revoked = 0;
      const revoke = URL.revokeObjectURL;
      URL.revokeObjectURL = (url) => ((revoked += 1), revoke(url));
      try {
        await window.outlines.rasterizeLogo(new File(['not an image'], 'notes.png', { type: 'image/png' }));
        return { error: '', revoked };
      } catch (error) {
        return { error: (error as Error).message, revoked };
      } finally {
        URL.revokeObjectURL = revoke;
      }
    });
    expect(result).toEqual({ error: 'Use a PNG, JPG, WebP, or SVG logo file.', revoked: 1 });
  });
});

describe('svgToVectorData with the browser\u2019s XML parser', () => {
  async function prepare(markup: string): Promise<{ data?: string; error?: string }> {
    return page.evaluate(async (text) => {
      try {
        return { data: await window.outlines.svgToVectorData(new File([text], 'LOGO.SVG')) };
      } catch (error) {
        return { error: (error as Error).message };
      }
    }, markup);
  }
  const open = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">';

  it('reads filled shapes, holes by the even-odd rule included', async () => {
    const { data } = await prepare(`${open}<path fill-rule="evenodd" d="M0 0H40V40H0Z M10 10H30V30H10Z"/></svg>`);
    expect(JSON.parse(data!)).toHaveLength(2);
  });

  it.each([
    ['a bare ampersand', `${open}<title>A & B</title><rect width="9" height="9"/><rect x="20" width="9" height="9"/></svg>`],
    ['an undeclared prefix', `${open}<rect width="9" height="9"/><rect xlink:href="#a" width="9" height="9"/></svg>`],
  ])('refuses a file with %s', async (_, markup) => {
    expect(await prepare(markup)).toEqual({ error: 'This SVG file has an XML error and cannot be read.' });
  });

  it('leaves out hidden layers and full-frame masks', async () => {
    const { data } = await prepare(
      `${open}<mask id="m"><rect width="100" height="100" fill="#fff"/></mask><g style="display:none"><rect width="100" height="100"/></g><rect x="10" y="10" width="20" height="10" mask="url(#m)"/></svg>`,
    );
    expect(JSON.parse(data!)).toEqual([
      [
        [-0.5, 0.25],
        [0.5, 0.25],
        [0.5, -0.25],
        [-0.5, -0.25],
        [-0.5, 0.25],
      ],
    ]);
  });
});

describe('hostile SVG files while the page keeps running', () => {
  const tooComplex = 'This SVG is too complex for a logo. Simplify it and try again.';
  const unreadable = 'This SVG file has an XML error and cannot be read.';
  const noFilledPaths = 'This SVG has no filled paths. Convert strokes to outlines and try again.';
  const open = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 100 100">';
  const mark = '<rect x="10" y="10" width="20" height="10"/>';
  const squares = (count: number) =>
    Array.from({ length: count }, (_, i) => `M${(i % 200) * 3} ${Math.floor(i / 200) * 3}h1v1h-1z`).join('');
  const chain = (levels: number, fan: number) => {
    let declarations = '<!ENTITY e0 "lol">';
    for (let level = 1; level <= levels; level += 1) declarations += `<!ENTITY e${level} "${`&e${level - 1};`.repeat(fan)}">`;
    return `<?xml version="1.0"?><!DOCTYPE svg [${declarations}]>${open}<title>&e${levels};</title>${mark}</svg>`;
  };

  /** Prepares the text as an uploaded logo; `ticked` tells whether a page timer runs once it is answered. */
  async function answer(text: string): Promise<{ answer: string; ticked: boolean }> {
    return page.evaluate(async (markup) => {
      let ticks = 0;
      const timer = setInterval(() => (ticks += 1), 5);
      try {
        const answer = await window.outlines.svgToVectorData(new File([markup], 'logo.svg', { type: 'image/svg+xml' })).then(
          (data) => data,
          (error: Error) => error.message,
        );
        // The page is free again once its timer ticks after the answer (a page held fast never does,
        // and the test then ends at its deadline).
        const before = ticks;
        await new Promise<void>((resolve) => {
          const check = () => (ticks > before ? resolve() : setTimeout(check, 5));
          check();
        });
        return { answer, ticked: ticks > before };
      } finally {
        clearInterval(timer);
      }
    }, text);
  }

  it.each([
    ['entities five levels deep in under 700 bytes', () => chain(5, 10), tooComplex],
    ['the nine-level entity chain', () => chain(9, 10), tooComplex],
    ['one 100 KB entity repeated 1,200 times', () => `<!DOCTYPE svg [<!ENTITY big "${'x'.repeat(100_000)}">]>${open}<title>${'&big;'.repeat(1200)}</title>${mark}</svg>`, tooComplex],
    ['an entity full of markup repeated', () => `<!DOCTYPE svg [<!ENTITY c "${'<!-- padding -->'.repeat(6000)}">]>${open}${'&c;'.repeat(50)}${mark}</svg>`, tooComplex],
    ['an external entity', () => `<!DOCTYPE svg [<!ENTITY x SYSTEM "/index.html">]>${open}<title>&x;</title>${mark}</svg>`, tooComplex],
    ['one path of 200,000 subpaths', () => `${open}<path d="${squares(200_000)}"/></svg>`, tooComplex],
    ['2,000 use copies of a 1,000-subpath path', () => `${open}<defs><path id="p" d="${squares(1000)}"/></defs>${'<use xlink:href="#p"/>'.repeat(2000)}</svg>`, tooComplex],
    ['1,200,000 empty groups', () => `${open}${'<g/>'.repeat(1_200_000)}</svg>`, tooComplex],
    ['a matrix of NaN', () => `${open}<g transform="matrix(NaN 0 0 1 0 0)">${mark}</g></svg>`, unreadable],
    ['a polygon of one run of a megabyte of digits', () => `${open}<polygon points="${'9'.repeat(1 << 20)}"/></svg>`, noFilledPaths],
    ['a polyline of a pair and a megabyte of digits', () => `${open}<polyline points="0,0 ${'9'.repeat(1 << 20)}"/></svg>`, noFilledPaths],
    ['only layers and guides that are not shown', () => `${open}<style>.st0{display:none}</style><g class="st0">${mark}</g><g visibility="hidden"><circle r="20"/></g></svg>`, noFilledPaths],
    ['100 compounds of 10,000 classes over 19,990 groups', () => `${open}<style>${`${'.c'.repeat(10_000)}{display:none}`.repeat(100)}</style><defs>${'<g class="c"/>'.repeat(19_990)}</defs>${mark}</svg>`, tooComplex],
    ['100,000 substring rules over values of 250,000 characters', () => `${open}<style>${'[data-x*="ab"]{display:none}'.repeat(100_000)}</style>${`<g data-x="${'a'.repeat(250_000)}"/>`.repeat(4)}${mark}</svg>`, tooComplex],
    ['20,000 substring rules over values of 250,000 characters', () => `${open}<style>${'[data-x*="ab"]{display:none}'.repeat(20_000)}</style>${`<g data-x="${'a'.repeat(250_000)}"/>`.repeat(4)}${mark}</svg>`, tooComplex],
    ['300,000 rules that set nothing a logo needs', () => `${open}<style>${Array.from({ length: 300_000 }, (_, i) => `.s${i.toString(36)}{fill:red}`).join('')}</style>${mark}</svg>`, tooComplex],
  ])('%s: answered with its sentence', async (_, make, expected) => {
    expect(await answer(make())).toEqual({ answer: expected, ticked: true });
  });

  it.each([
    ['a chain of 20,000 gradients', `${open}<defs><linearGradient id="g0"/>${Array.from({ length: 20_000 }, (_, i) => `<linearGradient id="g${i + 1}" xlink:href="#g${i}"/>`).join('')}</defs>${mark}</svg>`],
    ['namespaces and a style held in literal entities', `<!DOCTYPE svg [<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY st0 "fill:#000">]><svg xmlns="&ns_svg;" viewBox="0 0 100 100"><rect style="&st0;" x="10" y="10" width="20" height="10"/></svg>`],
    ['a use without the SVG namespace', `<svg><defs><rect id="r" width="20" height="10"/></defs><use href="#r" x="10" y="10"/></svg>`],
    [
      'style rules of nearly as much selector work as a logo may take',
      `${open}<style>${Array.from({ length: 990 }, (_, i) => `g.a${i} > rect{display:none}`).join('')}</style>${'<g/>'.repeat(998)}${mark}</svg>`,
    ],
    ['a polygon of 80,000 digits beside it', `${open}<polygon points="${'9'.repeat(80_000)}"/>${mark}</svg>`],
    [
      'a list of 100,000 selectors over groups of 50,000 classes',
      `${open}<style>${Array.from({ length: 100_000 }, (_, i) => `.k${i}`).join(',')}{display:none}</style>${`<g class="${Array.from({ length: 50_000 }, (_, i) => `c${i}`).join(' ')}"/>`.repeat(4)}${mark}</svg>`,
    ],
    ['polygons of half a megabyte of digits after a pair beside it', `${open}${`<polygon points="0,0 ${'9'.repeat(1 << 19)}"/>`.repeat(2)}${mark}</svg>`],
  ])('%s: drawn as the plain mark', async (_, markup) => {
    const plain = await answer(`${open}${mark}</svg>`);
    expect(await answer(markup)).toEqual(plain);
    expect(JSON.parse(plain.answer)).toHaveLength(1);
  });
});

describe('shapes a browser does not paint, against the browser\u2019s own picture', () => {
  const open = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100" viewBox="0 0 100 100">';
  const mark = '<rect x="10" y="10" width="20" height="10"/>';

  /** The browser's picture of the SVG as covered pixels, and the reader's outlines of it. */
  async function seen(markup: string): Promise<{ picture: string; outlines: string }> {
    return page.evaluate(async (text) => {
      const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
      try {
        const image = new Image();
        image.src = url;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 100;
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        const { data } = context.getImageData(0, 0, 100, 100);
        let picture = '';
        for (let i = 3; i < data.length; i += 4) picture += data[i] > 0 ? '1' : '0';
        const outlines = await window.outlines.svgToVectorData(new File([text], 'logo.svg')).catch((error: Error) => error.message);
        return { picture, outlines };
      } finally {
        URL.revokeObjectURL(url);
      }
    }, markup);
  }

  const big = '<rect width="100" height="100"/>';
  const holey = 'd="M0 0H40V40H0Z M10 10H30V30H10Z"';
  const evenOdd = `<path fill-rule="evenodd" ${holey}/>`;
  const nonZero = `<path ${holey}/>`;
  const classes = (count: number) => '.a'.repeat(count);
  const nested = (depth: number, inner: string) => `${'<g>'.repeat(depth)}${inner}${'</g>'.repeat(depth)}`;

  // Each case is drawn by the browser and read by us beside a plain reference (the mark unless
  // given): the browser's two pictures must agree, and so must our two readings.
  it.each<[string, string, string?]>([
    ['a layer hidden by a style class', `<style>.st0{display:none;}</style><g class="st0">${big}</g>${mark}`],
    ['an inkscape layer hidden in its style', `<g style="display:none"><path d="M0 0H100V100H0Z"/></g>${mark}`],
    ['guides of hidden visibility by a sheet rule', `<style>svg > .guide { visibility: hidden }</style><circle class="guide" cx="80" cy="80" r="20"/>${mark}`],
    ['a hidden group with a visible child', `<g visibility="hidden"><circle cx="80" cy="80" r="20"/><g visibility="visible">${mark}</g></g>`],
    ['an important rule over the inline style', `<style>.h{display:none !important}</style><rect class="h" style="display:inline" width="100" height="100"/>${mark}`],
    ['a sheet rule over the presentation attribute', '<style>rect{display:inline}</style><rect display="none" x="10" y="10" width="20" height="10"/>'],
    ['a use of a shape in a group that is not displayed', '<g display="none"><rect id="r" width="20" height="10"/></g><use xlink:href="#r" x="10" y="10"/>'],
    ['a visible use of a shape in a hidden group', '<g visibility="hidden"><rect id="r" width="20" height="10"/></g><use xlink:href="#r" x="10" y="10"/>'],
    ['a use of a symbol that is not displayed', `<symbol id="s" style="display:none">${big}</symbol><use xlink:href="#s"/>${mark}`],
    ['a use of what a clip path holds', '<clipPath id="c"><rect id="r" x="10" y="10" width="20" height="10"/><circle r="90"/></clipPath><use xlink:href="#r"/>'],
    [
      'shapes inside a use, a shape, a title and an unknown element',
      `<use>${big}</use><rect width="0" height="0"><circle r="90"/></rect><title>${big}</title><frame>${big}</frame>${mark}`,
    ],

    // Conditions outside a switch.
    ['a shape in a language nobody reads', `<rect systemLanguage="zz" width="100" height="100"/>${mark}`],
    ['a group in no language', `<g systemLanguage=""><circle r="90"/></g>${mark}`],
    ['a group in the reader\u2019s language among others', `<g systemLanguage="fr, en-GB">${mark}</g>`],
    ['a shape that needs an unknown extension', `<rect requiredExtensions="http://ns.example.com/editor" width="100" height="100"/>${mark}`],
    ['a shape that needs an empty list of extensions', `<rect requiredExtensions=" " width="100" height="100"/>${mark}`],
    ['a shape that needs HTML and MathML', `<rect requiredExtensions="http://www.w3.org/1999/xhtml http://www.w3.org/1998/Math/MathML" x="10" y="10" width="20" height="10"/>`],
    ['a shape with required features, which are no longer tested', `<rect requiredFeatures="http://example.com/none" x="10" y="10" width="20" height="10"/>`],
    ['a use of a shape in a language nobody reads', `<defs><rect id="r" systemLanguage="zz" width="100" height="100"/></defs><use xlink:href="#r"/>${mark}`],
    ['a use in a language nobody reads', `<defs><rect id="r" width="100" height="100"/></defs><use systemLanguage="zz" xlink:href="#r"/>${mark}`],
    ['a use of a symbol in a language nobody reads', `<symbol id="s" systemLanguage="zz">${big}</symbol><use xlink:href="#s"/>${mark}`],
    ['a use of a shape in defs in a language nobody reads', '<defs systemLanguage="zz"><rect id="r" x="10" y="10" width="20" height="10"/></defs><use xlink:href="#r"/>'],

    // What a switch renders.
    ['a switch that paints its first child it can', `<switch><g requiredExtensions="x"><circle r="70"/></g>${mark}<circle r="90"/></switch>`],
    ['a switch whose first child is a title', `<switch><title>logo</title>${big}</switch>${mark}`],
    ['a switch whose first child is a description', `<switch><desc>logo</desc>${big}</switch>${mark}`],
    ['a switch whose first child is a style sheet', `<switch><style>.q{}</style>${big}</switch>${mark}`],
    ['a switch whose first child is a gradient', `<switch><linearGradient id="l"/>${big}</switch>${mark}`],
    ['a switch whose first child is not displayed', `<switch><rect display="none" width="1" height="1"/>${big}</switch>${mark}`],
    ['a switch that chooses a title, which has no conditions', `<switch><g systemLanguage="zz"><circle r="90"/></g><title systemLanguage="zz">t</title>${big}</switch>${mark}`],
    ['a switch that passes over HTML', `<switch><p xmlns="http://www.w3.org/1999/xhtml"/>${mark}<circle r="90"/></switch>`],
    ['a use of a child its switch does not render', `<switch>${mark}<circle id="c" cx="70" cy="70" r="10"/></switch><use xlink:href="#c"/>`, `${mark}<circle cx="70" cy="70" r="10"/>`],

    // Style sheets a browser does not apply, and ones it does.
    ['a sheet for print', `<style media="print">.h{display:none}</style><rect class="h" x="10" y="10" width="20" height="10"/>`],
    ['a sheet for print and screen', `<style media="print, screen">.h{display:none}</style><rect class="h" width="100" height="100"/>${mark}`],
    ['a sheet for all but print', `<style media="not print">.h{display:none}</style><rect class="h" width="100" height="100"/>${mark}`],
    ['a sheet of another language', `<style type="text/less">.h{display:none}</style><rect class="h" x="10" y="10" width="20" height="10"/>`],
    ['a sheet of CSS in capitals', `<style type="TEXT/CSS">.h{display:none}</style><rect class="h" width="100" height="100"/>${mark}`],
    ['a fill rule of a sheet for print', `<style media="print">.a{fill-rule:evenodd}</style><path class="a" ${holey}/>`, nonZero],

    // Selector lists with a selector that is not one drop the whole rule.
    ['an unknown pseudo-class in the list', `<style>rect, :unknown {display:none}</style>${mark}`],
    ['an unknown pseudo-element in the list', `<style>rect, ::unknown {display:none}</style>${mark}`],
    ['an unknown function in the list', `<style>rect, :unknown(x) {display:none}</style>${mark}`],
    ['a class that starts with a digit in the list', `<style>rect, .5x {display:none}</style>${mark}`],
    ['two combinators in a row in the list', `<style>rect, g > > g {display:none}</style>${mark}`],
    ['an undeclared namespace in the list', `<style>rect, a|b {display:none}</style>${mark}`],
    ['an attribute test without a value in the list', `<style>rect, [x=] {display:none}</style>${mark}`],
    ['an empty selector at the end of the list', `<style>rect, {display:none}</style>${mark}`],
    ['a type in capitals, which XML tells apart', `<style>RECT {display:none}</style>${mark}`],
    ['a pseudo-element, which is valid', `<style>.h, ::before {display:none}</style><rect class="h" width="100" height="100"/>${mark}`],
    ['a hover rule beside, which is valid', `<style>.h, :hover {display:none}</style><rect class="h" width="100" height="100"/>${mark}`],
    ['a functional pseudo-class beside, which is valid', `<style>.h, :is(text) {display:none}</style><rect class="h" width="100" height="100"/>${mark}`],

    // Names with escapes, and tests of attributes and structure.
    ['a class of digits written as an escape', `<style>.\\31 23{display:none}</style><rect class="123" width="100" height="100"/>${mark}`],
    ['a class with an escaped full stop', `<style>.a\\.b{display:none}</style><rect class="a.b" width="100" height="100"/>${mark}`],
    ['an id with an escaped colon', `<style>#x\\:y{display:none}</style><rect id="x:y" width="100" height="100"/>${mark}`],
    ['a class of six hex digits and a letter', `<style>.\\000061b{display:none}</style><rect class="ab" width="100" height="100"/>${mark}`],
    ['an escaped space inside one class', `<style>.a\\ b{display:none}</style><rect class="a b" x="10" y="10" width="20" height="10"/>`],
    ['an attribute in any letter case', `<style>[class="ST0" i]{display:none}</style><rect class="st0" width="100" height="100"/>${mark}`],
    ['an attribute of any namespace', `<style>[*|href]{display:none}</style><rect xlink:href="#a" width="100" height="100"/>${mark}`],
    ['an attribute without a namespace, which xlink is not', `<style>[href]{display:none}</style><rect xlink:href="#a" x="10" y="10" width="20" height="10"/>`],
    ['substring tests of an attribute', `<style>[data-x^=a][data-x$=c][data-x*=b]{display:none}</style><rect data-x="abc" width="100" height="100"/>${mark}`],
    ['the last child and the first of a type', `<style>rect:last-child, :root > g:first-of-type {display:none}</style><g>${big}</g>${mark}<rect width="100" height="100"/>`],
    ['a descendant and a sibling rule', `<style>g g rect, rect ~ circle {display:none}</style>${nested(2, big)}${mark}<circle r="90"/>`],

    // Specificity, each of its three counts going as far as 255.
    ['equal specificity past 255 classes', `<style>${classes(300)}{display:none} ${classes(256)}{display:inline}</style><rect class="a" x="10" y="10" width="20" height="10"/>`],
    ['255 classes over 254', `<style>${classes(255)}{display:none} ${classes(254)}{display:inline}</style><rect class="a" width="100" height="100"/>${mark}`],
    ['an id over a thousand classes', `<style>${classes(1000)}{display:none} #i{display:inline}</style><rect id="i" class="a" x="10" y="10" width="20" height="10"/>`],

    // The root's own display and conditions, and display: contents.
    ['a root of display none', `<style>svg{display:none}</style>${mark}`],
    ['a group of display contents', `<g style="display:contents">${mark}</g>`],
    ['a shape of display contents', `<rect style="display:contents" width="100" height="100"/>${mark}`],
    ['a link of display contents', `<a style="display:contents">${big}</a>${mark}`],
    ['a use of display contents', `<defs><rect id="r" x="10" y="10" width="20" height="10"/></defs><use style="display:contents" xlink:href="#r"/>`],

    // Fill rules from the cascade.
    ['a fill rule of a child rule', `<style>g > path{fill-rule:evenodd}</style><g><path ${holey}/></g>`, evenOdd],
    ['a fill rule through a link', `<style>.a{fill-rule:evenodd}</style><a class="a"><path ${holey}/></a>`, evenOdd],
    ['an invalid fill rule under an even-odd group', `<g fill-rule="evenodd"><path fill-rule="bogus" ${holey}/></g>`, evenOdd],
    ['an inline fill rule over a class', `<style>.a{fill-rule:evenodd}</style><path class="a" style="fill-rule:nonzero" ${holey}/>`, nonZero],
    ['an important fill rule over the inline one', `<style>.a{fill-rule:evenodd !important}</style><path class="a" style="fill-rule:nonzero" ${holey}/>`, evenOdd],
  ])('%s: read as the browser paints it', async (_, body, reference = mark) => {
    const expected = await seen(`${open}${reference}</svg>`);
    const file = await seen(`${open}${body}</svg>`);
    expect(file.picture).toBe(expected.picture);
    expect(file.outlines).toBe(expected.outlines);
  });

  it.each([
    ['a display attribute of none', 'display="none"'],
    ['a language nobody reads', 'systemLanguage="zz"'],
  ])('paints what a root of %s holds', async (_, attribute) => {
    const plain = await seen(`${open}${mark}</svg>`);
    const file = await seen(`${open.replace('<svg ', `<svg ${attribute} `)}${mark}</svg>`);
    expect(file).toEqual(plain);
  });
});
