// @vitest-environment jsdom
import { File as NodeFile } from 'node:buffer';
import { ShapePath } from 'three';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  checkSvgComplexity,
  countPathData,
  parseSvgDocument,
  svgLimits,
  svgNoFilledPathsMessage,
  svgTooComplexMessage,
  svgTooLargeMessage,
  svgToVectorData,
  svgUnreadableMessage,
} from './logo-outlines';
import type { OutlineContour } from './vector-data';

vi.spyOn(console, 'warn').mockImplementation(() => {});

const open = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 100 100">';
// jsdom's File cannot read itself as text; Node's can, as the browser's does.
const file = (text: string, name = 'logo.svg') => new NodeFile([text], name, { type: 'image/svg+xml' }) as unknown as File;
const svg = (body: string) => file(`${open}${body}</svg>`);

async function contoursOf(body: string): Promise<OutlineContour[]> {
  return JSON.parse(await svgToVectorData(svg(body)));
}

function bounds(contour: OutlineContour) {
  const xs = contour.map((p) => p[0]);
  const ys = contour.map((p) => p[1]);
  return { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) };
}

function signedArea(contour: OutlineContour): number {
  let area = 0;
  contour.forEach(([x0, y0], i) => {
    const [x1, y1] = contour[(i + 1) % contour.length];
    area += x0 * y1 - x1 * y0;
  });
  return area / 2;
}

const outer = 'M0 0H40V40H0Z';
const innerSameWay = 'M10 10H30V30H10Z';
const innerOtherWay = 'M10 10V30H30V10Z';

describe('svgToVectorData: shapes and holes', () => {
  it.each([
    ['an inner rectangle running the other way', `<path d="${outer} ${innerOtherWay}"/>`, 2],
    ['the even-odd rule', `<path fill-rule="evenodd" d="${outer} ${innerSameWay}"/>`, 2],
    ['the even-odd rule set in the style', `<path style="fill-rule:evenodd" d="${outer} ${innerSameWay}"/>`, 2],
    ['the non-zero rule with both running the same way', `<path d="${outer} ${innerSameWay}"/>`, 1],
  ])('one path with a hole by %s gives %i contours', async (_, body, count) => {
    const contours = await contoursOf(body);
    expect(contours).toHaveLength(count);
    const outline = bounds(contours[0]);
    expect(outline).toEqual({ minX: -0.5, maxX: 0.5, minY: -0.5, maxY: 0.5 });
    if (count === 2) expect(bounds(contours[1])).toEqual({ minX: -0.25, maxX: 0.25, minY: -0.25, maxY: 0.25 });
  });

  it('keeps separate elements as separate outlines in document order, y turned up', async () => {
    const contours = await contoursOf('<rect x="0" y="0" width="10" height="10"/><rect x="0" y="30" width="10" height="10"/>');
    expect(contours).toHaveLength(2);
    // The first rectangle is at the top of the SVG, so it ends up above the second.
    expect(bounds(contours[0]).minY).toBeGreaterThan(bounds(contours[1]).maxY);
    expect(bounds(contours[0]).maxY).toBe(0.5);
  });

  it('applies nested group transforms, and use references with their offsets', async () => {
    const contours = await contoursOf(
      '<defs><rect id="cell" width="10" height="10"/></defs>' +
        '<g transform="translate(100 0)"><g transform="scale(2)"><rect width="10" height="10"/></g></g>' +
        '<use xlink:href="#cell" x="20" y="0"/>',
    );
    expect(contours).toHaveLength(2);
    const [scaled, used] = contours.map(bounds);
    // Joint box x 20..120: the scaled square spans 100..120, the referenced one 20..30.
    expect(scaled.maxX - scaled.minX).toBeCloseTo(0.2, 12);
    expect(scaled.maxX).toBeCloseTo(0.5, 12);
    expect(used.minX).toBeCloseTo(-0.5, 12);
    expect(used.maxX - used.minX).toBeCloseTo(0.1, 12);
  });

  it('samples a circle in 20 steps, writing each point once', async () => {
    const [circle] = await contoursOf('<circle cx="50" cy="50" r="20"/>');
    expect(circle).toHaveLength(21);
    expect(Math.abs(signedArea(circle))).toBeCloseTo(Math.PI / 4, 1);
  });

  it('builds outlines from shapes drawn only with a stroke when they enclose an area', async () => {
    const contours = await contoursOf('<rect width="10" height="20" fill="none" stroke="black" stroke-width="2"/>');
    expect(contours).toHaveLength(1);
  });

  it('writes the bare form of normalised numbers', async () => {
    const text = await svgToVectorData(svg('<rect x="5" y="5" width="20" height="10"/>'));
    expect(text.startsWith('[[[')).toBe(true);
    expect(text).not.toMatch(/\s|null/);
  });

  it.each([
    ['only a line', '<line x1="0" y1="0" x2="10" y2="10" stroke="black"/>'],
    ['only text', '<text x="0" y="10">Logo</text>'],
    ['nothing at all', ''],
    ['a shape inside defs that nothing uses', '<defs><rect width="10" height="10"/></defs>'],
  ])('an SVG with %s fails with the no-filled-paths sentence', async (_, body) => {
    await expect(svgToVectorData(svg(body))).rejects.toThrow(svgNoFilledPathsMessage);
  });
});

describe('svgToVectorData: outside input', () => {
  it('refuses a file above the size limit before reading it', async () => {
    const big = file('x', 'big.svg');
    Object.defineProperty(big, 'size', { value: svgLimits.fileBytes + 1 });
    const text = vi.spyOn(big, 'text');
    await expect(svgToVectorData(big)).rejects.toThrow(svgTooLargeMessage);
    expect(text).not.toHaveBeenCalled();
  });

  it('refuses a small file whose nested doubling references expand beyond reason', async () => {
    let body = '<defs><rect id="l0" width="1" height="1"/>';
    for (let level = 1; level <= 18; level += 1) {
      body += `<g id="l${level}"><use xlink:href="#l${level - 1}"/><use xlink:href="#l${level - 1}" x="${2 ** level}"/></g>`;
    }
    body += '</defs><use xlink:href="#l18"/>';
    const file = svg(body);
    expect(file.size).toBeLessThan(2048);
    const started = performance.now();
    await expect(svgToVectorData(file)).rejects.toThrow(svgTooComplexMessage);
    expect(performance.now() - started).toBeLessThan(2000);
  });

  it.each([
    ['a use that refers to itself', '<use id="a" xlink:href="#a"/>'],
    ['a group that uses its own ancestor', '<g id="top"><g><use xlink:href="#top"/></g></g><rect width="5" height="5"/>'],
    ['two groups that use each other', '<g id="a"><use xlink:href="#b"/></g><g id="b"><use xlink:href="#a"/></g>'],
  ])('refuses %s instead of recursing for ever', async (_, body) => {
    await expect(svgToVectorData(svg(body))).rejects.toThrow(svgTooComplexMessage);
  });

  it('counts shared references once per use, not per element', () => {
    const document = parseSvgDocument(
      `${open}<defs><rect id="r" width="1" height="1"/></defs><use xlink:href="#r"/><use xlink:href="#r"/></svg>`,
    );
    // svg, defs, two uses, each use expanded into the rectangle of four corners and its closing point.
    expect(checkSvgComplexity(document)).toMatchObject({ elements: 1 + 1 + 2 * 2, subpaths: 2, points: 2 * 5, work: 2 * 5 });
  });

  it('refuses outlines longer than the outline limit and passes a busy but real logo', async () => {
    const circles = (count: number) =>
      Array.from({ length: count }, (_, i) => `<circle cx="${i * 3}" cy="${(i * 7) % 100}" r="1"/>`).join('');
    await expect(svgToVectorData(svg(circles(600)))).resolves.toMatch(/^\[\[\[/);
    // 3,000 circles of 21 points stay within the element count but not within the outline text.
    await expect(svgToVectorData(svg(circles(3000)))).rejects.toThrow(svgTooComplexMessage);
  });

  it.each([
    ['a bare ampersand in a title', '<title>Salt & Pepper</title><rect width="10" height="10"/><rect x="20" width="10" height="10"/>'],
    ['an undeclared prefix', '<rect width="10" height="10"/><use href="#a" inkscape:label="x"/><rect x="20" width="10" height="10"/>'],
    ['an unclosed element', '<g><rect width="10" height="10"/>'],
  ])('refuses a file with %s instead of keeping part of it', async (_, body) => {
    await expect(svgToVectorData(svg(body))).rejects.toThrow(svgUnreadableMessage);
  });

  it.each([
    ['an overflowing line coordinate', 'M0 0L1e999 20L40 40L0 40Z'],
    ['an overflowing move', 'M0 0H40V40H0Z M1e999 0L10 10L5 20Z'],
  ])('drops non-finite points left by %s and keeps the rest', async (_, d) => {
    const text = await svgToVectorData(svg(`<path d="${d}"/><rect x="50" y="0" width="10" height="10"/>`));
    expect(text).not.toMatch(/null/);
    const contours: OutlineContour[] = JSON.parse(text);
    expect(contours.length).toBeGreaterThan(0);
    for (const point of contours.flat()) {
      expect(Number.isFinite(point[0]) && Number.isFinite(point[1])).toBe(true);
      expect(Math.max(Math.abs(point[0]), Math.abs(point[1]))).toBeLessThanOrEqual(0.5);
    }
  });

  it('refuses a file whose only shape is nothing but non-finite points', async () => {
    await expect(svgToVectorData(svg('<path d="M1e999 0L2e999 10L3e999 0Z"/>'))).rejects.toThrow(svgNoFilledPathsMessage);
  });
});

describe('countPathData', () => {
  it.each([
    ['one closed square', 'M0 0H10V10H0Z', 1, 4 + 1],
    ['two moves, relative and absolute', 'M0 0L1 1L2 0z m5 5 l1 1 l1 -1 z', 2, 2 * (3 + 1)],
    ['a drawing command right after a close starts a subpath', 'M0 0L1 0L1 1Z L5 5L6 5Z', 2, 3 + 2 + 2],
    ['pairs after a move are lines', 'M0 0 1 0 1 1 0 1z', 1, 4 + 1],
    ['curves in ten steps, arcs in twenty', 'M0 0C1 1 2 2 3 3S4 4 5 5Q6 6 7 7T8 8A1 1 0 0 1 9 9', 1, 1 + 4 * 10 + 20 + 1],
    ['repeated curve arguments', 'M0 0c1 1 2 2 3 3 4 4 5 5 6 6', 1, 1 + 2 * 10 + 1],
    ['exponents and signs as the loader reads them', 'M1e2-3L.5.5-1e-1,2', 1, 1 + 2 + 1],
    ['no move at all', 'Z', 0, 0],
  ])('%s', (_, d, subpaths, points) => {
    expect(countPathData(d)).toEqual({ subpaths, points });
  });
});

describe('svgToVectorData: work bounded before the shapes are built', () => {
  afterEach(() => vi.restoreAllMocks());

  const squares = (count: number) =>
    Array.from({ length: count }, (_, i) => `M${(i % 100) * 3} ${Math.floor(i / 100) * 3}h1v1h-1z`).join('');

  it.each([
    // 4,000 squares of five points: 20,000 points, 4,000 times over.
    ['one path of more subpaths and points than the shape work allows', () => `<path d="${squares(4000)}"/>`],
    // Three copies of 2,000 squares: 30,000 points, each copy's 10,000 points 2,000 times over.
    ['use copies of a path beyond the shape work', () => `<defs><path id="p" d="${squares(2000)}"/></defs>` + '<use xlink:href="#p"/>'.repeat(3)],
    [
      'use copies of a busy path beyond the point limit',
      () => `<defs><path id="p" d="${squares(1000)}"/></defs>` + '<use xlink:href="#p"/>'.repeat(2000),
    ],
    [
      'use copies of a long transform beyond the character limit',
      () =>
        `<defs><g id="g" transform="${'translate(0 0)'.repeat(Math.ceil(svgLimits.characters / 14 / 8))}"><rect width="1" height="1"/></g></defs>` +
        '<use xlink:href="#g"/>'.repeat(9),
    ],
    ['curves beyond the point limit', () => `<path d="M0 0${'Q1 1 2 2'.repeat(svgLimits.points / 10)}"/>`],
  ])('refuses %s without building any shape', async (_, body) => {
    const toShapes = vi.spyOn(ShapePath.prototype, 'toShapes');
    await expect(svgToVectorData(svg(body()))).rejects.toThrow(svgTooComplexMessage);
    expect(toShapes).not.toHaveBeenCalled();
  });

  const times = (count: number, item: (i: number) => string) => Array.from({ length: count }, (_, i) => item(i)).join('');
  const mark = '<rect x="10" y="10" width="20" height="10"/>';

  it.each([
    // 500 groups, each tested against one compound of 10,000 classes.
    ['a compound of thousands of classes over many groups', () => `<style>${'.c'.repeat(10_000)}{display:none}</style><defs>${'<g class="c"/>'.repeat(500)}</defs>`],
    // 100 substring searches through each of four values of 100,000 characters.
    ['substring rules over long attribute values', () => `<style>${times(100, () => '[data-x*="ab"]{display:none}')}</style>${`<g data-x="${'a'.repeat(100_000)}"/>`.repeat(4)}`],
    ['rules for every element, a thousand times over', () => `<style>${'*{display:inline}'.repeat(1000)}</style><defs>${'<g/>'.repeat(5000)}</defs>`],
    // Each rule walks up 250 groups at each of its ten levels, finding no text element above them.
    ['descendant rules through deep nesting', () => `<style>${times(2000, (i) => `text ${'g '.repeat(9)}path.p${i % 2}{display:inline}`)}</style>${'<g>'.repeat(250)}<path class="p0 p1" d="M0 0h1v1z"/>${'</g>'.repeat(250)}`],
  ])('refuses style rules of %s before the loader runs', async (_, body) => {
    const toShapes = vi.spyOn(ShapePath.prototype, 'toShapes');
    await expect(svgToVectorData(svg(body() + mark))).rejects.toThrow(svgTooComplexMessage);
    expect(toShapes).not.toHaveBeenCalled();
  });

  it.each([
    [
      'an export with a class per colour over thousands of paths, one class hiding a layer',
      `<style>${times(2000, (i) => `.st${i}{fill:#${(i * 4099).toString(16).padStart(6, '0').slice(-6)};fill-rule:evenodd}`)}.st7{display:none}</style>` +
        times(5000, (i) => `<path class="st${i % 2000}" d="M${i % 100} ${(i * 7) % 100}h1v1h-1z"/>`),
      5000 - 3,
    ],
    ['id rules for a thousand layers, every other one hidden', `<style>${times(500, (i) => `#layer${2 * i}{display:none}`)}</style>` + times(1000, (i) => `<g id="layer${i}"><rect x="${i % 100}" width="1" height="1"/></g>`), 500],
    ['a descendant rule under classes on every element', `<style>svg .guide path { display: none }</style>` + times(3000, (i) => `<g class="${i % 10 ? 'art' : 'guide'}"><path d="M${i % 100} 0h1v1z"/></g>`), 2700],
    ['selectors over groups of thousands of classes', `<style>${times(20_000, (i) => `.k${i}{display:none}`)}</style>${`<g class="${times(5000, (i) => ` c${i}`)}"><rect width="1" height="1"/></g>`.repeat(4)}`, 4],
  ])('accepts %s', async (_, body, count) => {
    expect(await contoursOf(body)).toHaveLength(count);
  });

  it('accepts a path of as many subpaths and points as the shape work allows', async () => {
    const count = Math.floor(Math.sqrt(svgLimits.shapeWork / 5));
    expect(await contoursOf(`<path d="${squares(count)}"/>`)).toHaveLength(count);
  });

  it.each([
    ['entities that refer to each other', `<!DOCTYPE svg [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]>${open}<title>&b;</title><rect width="1" height="1"/></svg>`],
    ['more start tags than the limit, though nothing draws them', `${open}<defs>${'<g/>'.repeat(svgLimits.tags)}</defs><rect width="1" height="1"/></svg>`],
    ['more style rules than the limit, though they set nothing', `${open}<style>${'a{}'.repeat(svgLimits.blocks + 1)}</style><rect width="1" height="1"/></svg>`],
    ['braces written as character references beyond the limit', `${open}<style>${'a&#x7b;}'.repeat(svgLimits.blocks / 2)}${'a&#0123;}'.repeat(svgLimits.blocks / 2 + 1)}</style><rect width="1" height="1"/></svg>`],
  ])('refuses %s before the text is parsed', async (_, markup) => {
    const parse = vi.spyOn(DOMParser.prototype, 'parseFromString');
    await expect(svgToVectorData(file(markup))).rejects.toThrow(svgTooComplexMessage);
    expect(parse).not.toHaveBeenCalled();
  });

  it('parses the text once and hands the loader that document', async () => {
    const parse = vi.spyOn(DOMParser.prototype, 'parseFromString');
    const platformParser = globalThis.DOMParser;
    await expect(contoursOf('<defs><rect id="r" width="1" height="1"/></defs><use xlink:href="#r"/><circle r="2"/>')).resolves.toHaveLength(2);
    expect(parse).toHaveBeenCalledTimes(1);
    expect(globalThis.DOMParser).toBe(platformParser);
  });
});

describe('svgToVectorData: faults in the data', () => {
  const mark = '<rect x="10" y="10" width="20" height="10"/>';

  it.each([
    ['a transform with a number that is not one', `<g transform="matrix(NaN 0 0 1 0 0)">${mark}</g>`],
    ['path data with a stray character', `<path d="M0 0L10 #20Z"/>${mark}`],
  ])('refuses %s as unreadable, leaving the platform parser in place', async (_, body) => {
    const platformParser = globalThis.DOMParser;
    await expect(svgToVectorData(svg(body))).rejects.toThrow(svgUnreadableMessage);
    expect(globalThis.DOMParser).toBe(platformParser);
  });

  it.each([
    ['a use in an SVG without the SVG namespace', '<svg><defs><rect id="r" width="20" height="10"/></defs><use href="#r" x="10" y="10"/></svg>'],
    ['a use inside a symbol', `${open}<defs><rect id="r" width="20" height="10"/><symbol id="s"><use xlink:href="#r"/></symbol></defs><use xlink:href="#s" x="10" y="10"/></svg>`],
  ])('draws %s like any other reference', async (_, markup) => {
    expect(JSON.parse(await svgToVectorData(file(markup)))).toEqual(await contoursOf(mark));
  });

  it.each([
    ['path data that does not start with a move', '<path d="L10 10 20 20Z"/>'],
    ['path data of only spaces', '<path d="  "/>'],
    ['a polygon without points', '<polygon/>'],
    ['a polyline of one number', '<polyline points="5"/>'],
  ])('leaves out %s, which a browser does not draw', async (_, body) => {
    expect(await contoursOf(body + mark)).toEqual(await contoursOf(mark));
  });
});

describe('svgToVectorData: long runs of digits', () => {
  const mark = '<rect x="10" y="10" width="20" height="10"/>';
  const digits = (count: number) => '9'.repeat(count);
  const megabyte = 1 << 20;

  it.each([
    ['a polygon of one run of 80,000 digits', `<polygon points="${digits(80_000)}"/>`],
    ['a polyline of a pair and then a megabyte of digits', `<polyline points="0,0 ${digits(megabyte)}"/>`],
    ['a polygon of a megabyte of digits and a space', `<polygon points="${digits(megabyte)} "/>`],
    ['a polygon of a megabyte of digits after a point', `<polygon points="1.${digits(megabyte)}"/>`],
    ['a polygon referred to by uses', `<defs><polygon id="p" points="${digits(megabyte)}"/></defs><use xlink:href="#p"/><use xlink:href="#p"/>`],
    ['path data of a megabyte of digits', `<path d="M0 0L${digits(megabyte)}"/>`],
    ['a transform of a megabyte of digits', `<g transform="translate(${digits(megabyte)})"><polygon points="${digits(1000)}"/></g>`],
    [
      'a fill, a class and a style of half a megabyte of digits each',
      `<polygon fill="hsl(${digits(megabyte / 2)}x)" class="${digits(megabyte / 2)}" style="fill-rule:${digits(megabyte / 2)};display:${digits(megabyte / 2)}" points="${digits(9)}"/>`,
    ],
  ])('%s: draws the rest of the file', async (_, body) => {
    expect(await contoursOf(body + mark)).toEqual(await contoursOf(mark));
  });

  it('refuses a file whose only shape is a megabyte of digits with the no-filled-paths sentence', async () => {
    await expect(svgToVectorData(svg(`<polygon points="${digits(megabyte)}"/>`))).rejects.toThrow(svgNoFilledPathsMessage);
  });

  it('draws a polygon of long but readable numbers in the plain form the loader reads', async () => {
    const zeros = '0'.repeat(100_000);
    const square = await contoursOf(`<polygon points="${zeros}10,${zeros}10 ${zeros}30,10.${zeros} 30e${zeros}0,20 10,20"/>`);
    expect(square).toEqual(await contoursOf('<polygon points="10,10 30,10 30,20 10,20"/>'));
    expect(square[0]).toHaveLength(4);
  });
});

describe('svgToVectorData: content a browser never shows', () => {
  const mark = '<rect x="10" y="10" width="20" height="10"/>';
  const markOnly = async () => contoursOf(mark);

  it.each([
    ['a display attribute of none', '<rect x="0" y="0" width="100" height="100" display="none"/>'],
    ['display:none in the style', '<g style="fill:red; display: none"><rect x="0" y="0" width="100" height="100"/></g>'],
    ['a mask outside defs', '<mask id="m"><rect x="0" y="0" width="100" height="100" fill="white"/></mask>'],
    ['a clipPath outside defs', '<clipPath id="c"><rect x="-50" y="-50" width="200" height="200"/></clipPath>'],
    ['a marker', '<marker id="k"><path d="M0 0L90 0L0 90Z"/></marker>'],
    ['a pattern', '<pattern id="p" width="100" height="100"><circle cx="80" cy="80" r="20"/></pattern>'],
    ['a symbol nobody uses', '<symbol id="s"><rect x="0" y="0" width="100" height="100"/></symbol>'],
    ['a visibility attribute of hidden', '<rect width="100" height="100" visibility="hidden"/>'],
    ['visibility:collapse in the style', '<circle cx="80" cy="80" r="20" style="visibility: collapse"/>'],
    ['a group of hidden visibility', '<g visibility="hidden"><rect width="100" height="100"/><g><circle r="50"/></g></g>'],
    ['a layer hidden by a style class', '<style>.st0{display:none;}.st1{fill:#f00}</style><g class="st1 st0"><rect width="100" height="100"/></g>'],
    ['a guide hidden by a style class', '<style type="text/css"><![CDATA[ .guide { visibility : hidden } ]]></style><path class="guide" d="M0 0H100V100Z"/>'],
    ['a layer hidden by an id rule in a list', '<style>#nothing, #layer2 { display: none }</style><g id="layer2"><rect width="100" height="100"/></g>'],
    ['shapes hidden by type and child selectors', '<style>g > rect + circle, svg polygon { display: none }</style><g><rect width="1" height="1" fill="none" visibility="hidden"/><circle cx="80" cy="80" r="20"/></g><polygon points="0,0 100,0 0,100"/>'],
    ['an inkscape layer hidden in its style', '<g xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" inkscape:groupmode="layer" inkscape:label="Guides" style="display:none"><path d="M0 0H100V100H0Z"/></g>'],
    ['an important sheet rule over the inline style', '<style>.h { display: none !important }</style><rect class="h" style="display: inline" width="100" height="100"/>'],
    ['an invalid inline value, which leaves the attribute in force', '<rect display="none" style="display: nope" width="100" height="100"/>'],
    ['a use that is hidden, though what it refers to is not', '<defs><rect id="big" width="100" height="100"/></defs><use xlink:href="#big" visibility="hidden"/>'],
    ['a use of a hidden shape, which a visible use does not reveal', '<defs><rect id="big" width="100" height="100" visibility="hidden"/></defs><use xlink:href="#big" visibility="visible"/>'],
    ['a use of a shape that is not displayed', '<defs><rect id="big" width="100" height="100" display="none"/></defs><use xlink:href="#big"/>'],
    ['a use of a symbol that is not displayed', '<symbol id="s" style="display: none"><rect width="100" height="100"/></symbol><use xlink:href="#s"/>'],
    ['the children of a switch after the one it paints', '<switch><g requiredExtensions="http://ns.example.com/editor"><circle r="70"/></g><title>t</title><g systemLanguage="xx"><circle r="80"/></g><g/><circle cx="99" cy="99" r="30"/></switch>'],
    ['shapes inside an element a browser does not know', '<frame xmlns="http://www.w3.org/2000/svg"><rect width="100" height="100"/></frame>'],
    ['shapes inside a use, a shape, a title and metadata', '<use><rect width="100" height="100"/></use><rect width="1" height="1" visibility="hidden"><circle r="90"/></rect><title><rect width="100" height="100"/></title><metadata><path d="M0 0H100V100Z"/></metadata>'],
  ])('leaves out %s, which would otherwise rescale or hole the mark', async (_, hidden) => {
    expect(await contoursOf(hidden + mark)).toEqual(await markOnly());
    expect(await contoursOf(mark + hidden)).toEqual(await markOnly());
  });

  it.each([
    ['a child of visible visibility in a hidden group', '<g visibility="hidden"><rect width="1" height="1"/><rect visibility="visible" x="10" y="10" width="20" height="10"/></g>'],
    ['a sheet rule over the presentation attribute', '<style>rect { display: inline }</style><rect display="none" x="10" y="10" width="20" height="10"/>'],
    ['the inline style over a sheet rule', '<style>.h { visibility: hidden }</style><rect class="h" style="visibility: visible" x="10" y="10" width="20" height="10"/>'],
    ['an id rule over a class rule that comes later', '<style>#m { display: block } .h { display: none }</style><rect id="m" class="h" x="10" y="10" width="20" height="10"/>'],
    ['a rule that does not match', '<style>.other, svg > g rect, rect + rect { display: none } /* .h { display: none } */</style><rect class="h" x="10" y="10" width="20" height="10"/>'],
    ['a rule in a media block, passed over', '<style>@media print { rect { display: none } }</style><rect x="10" y="10" width="20" height="10"/>'],
    ['a rule whose selector list holds an invalid selector', '<style>rect, #, { display: none }</style><rect x="10" y="10" width="20" height="10"/>'],
    ['a use of a shape inside a group that is not displayed', '<g display="none"><rect id="r" width="20" height="10"/></g><use xlink:href="#r" x="10" y="10"/>'],
    ['a visible use of a shape inside a hidden group', '<g visibility="hidden"><rect id="r" width="20" height="10"/></g><use xlink:href="#r" x="10" y="10"/>'],
    ['a drawing inside XHTML', '<foreignObject width="100" height="100"><div xmlns="http://www.w3.org/1999/xhtml"><svg xmlns="http://www.w3.org/2000/svg"><rect x="10" y="10" width="20" height="10"/></svg></div></foreignObject>'],
    ['the child a switch paints', '<switch><g requiredExtensions="x"><circle r="70"/></g><rect systemLanguage="fr, en-GB" x="10" y="10" width="20" height="10"/><circle r="90"/></switch>'],
  ])('keeps %s, which a browser paints', async (_, body) => {
    expect(await contoursOf(body)).toEqual(await markOnly());
  });

  it.each([
    ['a display attribute of none', '<svg xmlns="http://www.w3.org/2000/svg" display="none">'],
    ['display:none in its style', '<svg xmlns="http://www.w3.org/2000/svg" style="display: none">'],
    ['a language nobody reads', '<svg xmlns="http://www.w3.org/2000/svg" systemLanguage="zz">'],
  ])('draws what a root of %s holds, as a browser paints an SVG image', async (_, root) => {
    expect(JSON.parse(await svgToVectorData(file(`${root}${mark}</svg>`)))).toEqual(await markOnly());
  });

  it('still draws a symbol where a use refers to it', async () => {
    const contours = await contoursOf('<symbol id="s"><rect width="10" height="10"/></symbol><use xlink:href="#s" x="30"/>' + mark);
    expect(contours).toHaveLength(2);
  });

  it('draws what a clip path holds only through a reference', async () => {
    const clip = '<clipPath id="c"><rect id="r" x="10" y="10" width="20" height="10"/><circle r="90"/></clipPath>';
    expect(await contoursOf(`${clip}<use xlink:href="#r"/>`)).toEqual(await markOnly());
    expect(await contoursOf(`<defs>${clip}</defs><use xlink:href="#r"/>`)).toEqual(await markOnly());
  });
});
