// SVG logos to outline data: the file's declarations are read first, then the text is parsed once
// as XML, checked, stripped of what a browser never shows, measured, and the parsed document is
// handed to three.js's SVG loader, whose shapes give the contours. Everything runs on the page's
// own thread, so every step that could grow beyond a logo is bounded before it runs.
import { SVGLoader } from 'three/examples/jsm/loaders/SVGLoader.js';
import { readSvgDeclarations } from './svg-declarations';
import { readPointPairs, writePointPairs } from './svg-numbers';
import { readSvgPaint, shapeInstances, type ElementPaint } from './svg-painting';
import { packVectorData, type OutlineContour, type VectorData } from './vector-data';

export const svgNoFilledPathsMessage = 'This SVG has no filled paths. Convert strokes to outlines and try again.';
export const svgTooLargeMessage = 'This SVG file is too large for a logo. Use a file of at most 5 MB.';
export const svgTooComplexMessage = 'This SVG is too complex for a logo. Simplify it and try again.';
export const svgUnreadableMessage = 'This SVG file has an XML error and cannot be read.';

/** Limits far above any real logo; beyond them an SVG would stall the page and swell the design. */
export const svgLimits = Object.freeze({
  fileBytes: 5 * 1024 * 1024,
  /**
   * Characters of the text with every entity reference and attribute default in place, and of the
   * attribute values the loader reads with every `use` reference expanded.
   */
  characters: 5 * 1024 * 1024,
  /**
   * Start tags in the text, drawn or not: parsing and preparing the document take time with every
   * element, even one that nothing draws.
   */
  tags: 50_000,
  /**
   * Opening braces in the text, written or as character references: the web engine reads every
   * style sheet as it parses the text, in time that grows with its rules.
   */
  blocks: 50_000,
  /** Elements with every `use` reference expanded. */
  elements: 10_000,
  nesting: 256,
  /** References to entities declared in the file. */
  entityReferences: 100_000,
  /**
   * Outline points, counted from the shapes' data before they are built and again after; about as
   * many as the outline text holds.
   */
  points: 50_000,
  /**
   * Subpaths times points of each path, summed over the paths drawn: building a path's shapes tests
   * each subpath against every larger one, at worst point by point, so its work grows with this
   * product.
   */
  shapeWork: 50_000_000,
  /** Characters of the outline data. */
  outlineText: 2_000_000,
  /**
   * Work of matching the selectors of the style rules that set what the reader reads: a unit is one
   * test of a simple selector against an element, or 64 characters of a name or attribute value it
   * compares. Rules over thousands of layers of a real drawing take a few thousand units.
   */
  styleWork: 4_000_000,
});

/** Sampling steps per curve segment of a shape's point extraction. */
export const svgCurveDivisions = 10;

const svgNamespace = 'http://www.w3.org/2000/svg';
const xlinkNamespace = 'http://www.w3.org/1999/xlink';

/**
 * Content that is never drawn by itself; what it holds is drawn only where a `use` refers to it,
 * so it stays only then (and the walk of painted shapes leaves out its direct drawing). Style
 * sheets go too once the cascade is read: the loader would read their rules again, and its own way.
 */
const neverDrawn = new Set(['clipPath', 'mask', 'marker', 'pattern', 'style']);
/**
 * Paint servers only paint, and the loader resolves each one's chain of references again for
 * every gradient, so they go in any case.
 */
const paintServers = new Set(['linearGradient', 'radialGradient']);

const ownMessages = new Set([svgNoFilledPathsMessage, svgTooLargeMessage, svgTooComplexMessage, svgUnreadableMessage]);

const startTagPattern = /<[A-Za-z_:\u00C0-\uFFFF]/g;

/** Start tags of a text, and anything in comments that looks like one. */
function countStartTags(markup: string): number {
  let count = 0;
  startTagPattern.lastIndex = 0;
  while (startTagPattern.exec(markup)) count += 1;
  return count;
}

/** Opening braces of a text, and character references that make one (entities may hold none). */
function countBlocks(markup: string): number {
  let count = 0;
  for (let i = markup.indexOf('{'); i >= 0; i = markup.indexOf('{', i + 1)) count += 1;
  for (let i = markup.indexOf('&#'); i >= 0; i = markup.indexOf('&#', i + 2)) {
    let j = i + 2;
    const hex = markup[j] === 'x' || markup[j] === 'X';
    if (hex) j += 1;
    while (markup[j] === '0') j += 1;
    const digits = hex ? markup.slice(j, j + 2).toLowerCase() === '7b' : markup.startsWith('123', j);
    if (digits && markup[j + (hex ? 2 : 3)] === ';') count += 1;
  }
  return count;
}

/**
 * Parses the markup as an SVG document; an XML error refuses the file instead of cutting it short.
 * The declarations are read first, so that the parser never expands entities without a bound.
 */
export function parseSvgDocument(markup: string): XMLDocument {
  if (countStartTags(markup) > svgLimits.tags || countBlocks(markup) > svgLimits.blocks) throw new Error(svgTooComplexMessage);
  const declarations = readSvgDeclarations(markup, {
    characters: svgLimits.characters,
    references: svgLimits.entityReferences,
  });
  if (declarations.kind === 'too-complex') throw new Error(svgTooComplexMessage);
  if (declarations.kind === 'malformed') throw new Error(svgUnreadableMessage);
  const document = new DOMParser().parseFromString(markup, 'image/svg+xml');
  if (document.getElementsByTagNameNS('*', 'parsererror').length > 0) throw new Error(svgUnreadableMessage);
  return document;
}

function elementChildren(element: Element): Element[] {
  const children: Element[] = [];
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) children.push(child);
  return children;
}

/** The element and everything in it, in document order. */
function allElements(root: Element): Element[] {
  const elements: Element[] = [];
  let node: Element | null = root;
  while (node) {
    elements.push(node);
    let next: Element | null = node.firstElementChild;
    for (let done: Element | null = node; !next && done && done !== root; done = done.parentElement) next = done.nextElementSibling;
    node = next;
  }
  return elements;
}

function hasAncestor(element: Element, name: string): boolean {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    if (parent.localName === name) return true;
  }
  return false;
}

/**
 * Elements whose own `display` keeps neither what a `use` refers to inside them from being painted
 * nor a style sheet from applying.
 */
const ownDisplayIgnored = new Set(['defs', 'style']);

/**
 * Whether a shape has data a browser can start drawing: path data that begins with a move, a point
 * list with one coordinate pair. The loader would fail on the others instead of drawing nothing. A
 * point list is rewritten in its plainest form on the way, so that the loader's pattern for pairs
 * only ever meets short numbers.
 */
function prepareShapeData(element: Element): boolean {
  const name = element.localName;
  if (name === 'path') {
    const d = element.getAttribute('d');
    if (d === null || d === '' || d === 'none') return true;
    const start = d.trim()[0];
    return start === 'M' || start === 'm';
  }
  if (name === 'polygon' || name === 'polyline') {
    const pairs = readPointPairs(element.getAttribute('points') ?? '');
    if (pairs.length === 0) return false;
    element.setAttribute('points', writePointPairs(pairs));
  }
  return true;
}

/** Elements that are, or hold, what a `use` refers to. */
function referencedSubtrees(root: Element, byId: ReadonlyMap<string, Element>): Set<Element> {
  const held = new Set<Element>();
  for (const use of allElements(root)) {
    if (use.nodeName !== 'use') continue;
    for (let element = byId.get(referenceOf(use).slice(1)) ?? null; element && !held.has(element); element = element.parentElement) {
      held.add(element);
    }
  }
  return held;
}

/**
 * Elements the loader reads the style of; for the others it hands their parent's style on to their
 * children.
 */
const loaderStyled = new Set(['svg', 'g', 'use', 'path', 'rect', 'polygon', 'polyline', 'circle', 'ellipse', 'line']);

/**
 * Puts the fill rule of the cascade where the loader reads it: as each element's own attribute,
 * with the inline style's and any invalid attribute taken out, and carried down to the children of
 * an element whose style the loader does not read (a link, a switch). A child of such an element
 * that a `use` also draws elsewhere keeps the carried rule there too. Classes go: the loader would
 * only look each one up in the style sheets it no longer sees.
 */
function handStyleToLoader(root: Element, paint: ReadonlyMap<Element, ElementPaint>): void {
  const carried = new Map<Element, string | undefined>();
  for (const element of allElements(root)) {
    const parent = element === root ? null : element.parentElement;
    // What is reached only through a reference inherits from the `use`, as the loader does.
    const reference = element.nodeName === 'symbol' || parent?.nodeName === 'defs';
    const inherited = parent && !reference && !loaderStyled.has(parent.nodeName) ? carried.get(parent) : undefined;
    const own = paint.get(element)?.fillRule ?? inherited;
    carried.set(element, own);
    element.removeAttribute('fill-rule');
    element.removeAttribute('class');
    if (element.getAttribute('style')?.includes('fill-rule')) (element as SVGElement).style?.removeProperty('fill-rule');
    if (own) element.setAttribute('fill-rule', own);
  }
}

/**
 * Reads what a browser paints of every element, and removes what it leaves out of the picture
 * wherever it stands: elements that are not rendered, children a `switch` does not render, and
 * clip paths, masks, markers and patterns, which the loader would otherwise draw as shapes, unless
 * a `use` refers into them (its copy is painted by its own display); paint servers and style
 * sheets; shapes with nothing to draw. Symbols outside `defs` move into one, so that they are drawn
 * only where a `use` refers to them. What stays of hidden content is left out shape by shape when
 * the contours are taken.
 */
export function removeInvisibleContent(document: XMLDocument): Map<Element, ElementPaint> {
  const root = document.documentElement;
  const paint = readSvgPaint(document, svgLimits.styleWork);
  if (!paint) throw new Error(svgTooComplexMessage);
  const hidden = (element: Element) => {
    const own = paint.get(element);
    return (own?.unrendered === true && !ownDisplayIgnored.has(element.localName)) || own?.switchedOff === true;
  };
  const referenced = referencedSubtrees(root, elementsById(root));
  for (const element of allElements(root)) {
    if (element === root || !element.isConnected) continue;
    const name = element.localName;
    const unseen = (neverDrawn.has(name) || hidden(element)) && !referenced.has(element);
    if (paintServers.has(name) || unseen || !prepareShapeData(element)) element.remove();
  }
  const symbols = allElements(root).filter((element) => element.localName === 'symbol' && !hasAncestor(element, 'defs'));
  if (symbols.length > 0) {
    const defs = document.createElementNS(svgNamespace, 'defs');
    root.appendChild(defs);
    for (const symbol of symbols) if (!hasAncestor(symbol, 'defs')) defs.appendChild(symbol);
  }
  handStyleToLoader(root, paint);
  return paint;
}

function referenceOf(element: Element): string {
  return element.getAttributeNS(xlinkNamespace, 'href') || element.getAttribute('href') || '';
}

/** What the loader does for an element and everything it draws through it. */
export interface SvgCounts {
  /** Elements walked, every `use` expanded into what it refers to. */
  elements: number;
  /** Subpaths of the shapes drawn. */
  subpaths: number;
  /** Outline points those shapes give at most. */
  points: number;
  /** Subpaths times points of each path, summed: the bound of the work of building the shapes. */
  work: number;
  /** Characters of the attribute values read (and of style sheets). */
  characters: number;
}

/** Points of one segment as the shapes' point extraction samples it. */
const segmentPoints = { line: 1, curve: svgCurveDivisions, arc: 2 * svgCurveDivisions };
/** Numbers taken by one segment of each path command, and how it is sampled. */
const pathCommands: Record<string, [number, keyof typeof segmentPoints]> = {
  M: [2, 'line'],
  L: [2, 'line'],
  H: [1, 'line'],
  V: [1, 'line'],
  C: [6, 'curve'],
  S: [4, 'curve'],
  Q: [4, 'curve'],
  T: [2, 'curve'],
  A: [7, 'arc'],
};
const pathCommandPattern = /[a-df-z][^a-df-z]*/gi;
const numberPattern = /[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?/gi;

const countNumbers = (text: string) => {
  let count = 0;
  numberPattern.lastIndex = 0;
  while (numberPattern.exec(text)) count += 1;
  return count;
};

/**
 * Subpaths and points of path data, read the way the loader reads it: a move starts a subpath, and
 * so does a drawing command right after a close; each subpath may end on a repeat of its first
 * point. Arc flags written without a space between them read as one number, so such arcs may be
 * counted a little short.
 */
export function countPathData(d: string): { subpaths: number; points: number } {
  let subpaths = 0;
  let points = 0;
  let closed = false;
  for (const [command] of d.matchAll(pathCommandPattern)) {
    const type = command[0].toUpperCase();
    if (type === 'Z') {
      closed = subpaths > 0;
      continue;
    }
    const known = pathCommands[type];
    if (!known) continue;
    const [arity, sampling] = known;
    const segments = Math.ceil(countNumbers(command) / arity);
    if (type === 'M') subpaths += 1;
    else if (closed) subpaths += 1;
    closed = false;
    points += type === 'M' ? Math.max(1, segments) : segments * segmentPoints[sampling];
  }
  return { subpaths, points: points + subpaths };
}

/**
 * Subpaths and points of one drawable element by itself. The counts go by the qualified name, as
 * the loader does: a prefixed element is none of its shapes, and a prefixed `defs` hides nothing.
 */
function shapeCounts(element: Element): { subpaths: number; points: number } {
  switch (element.nodeName) {
    case 'path': {
      const d = element.getAttribute('d');
      return d ? countPathData(d) : { subpaths: 0, points: 0 };
    }
    case 'rect': {
      const rounded = element.hasAttribute('rx') || element.hasAttribute('ry');
      return { subpaths: 1, points: rounded ? 5 + 4 * segmentPoints.curve : 5 };
    }
    case 'circle':
    case 'ellipse':
      return { subpaths: 1, points: segmentPoints.arc + 1 };
    case 'polygon':
    case 'polyline':
      return { subpaths: 1, points: Math.ceil(countNumbers(element.getAttribute('points') ?? '') / 2) + 1 };
    case 'line':
      return { subpaths: 1, points: 2 };
    default:
      return { subpaths: 0, points: 0 };
  }
}

function ownCharacters(element: Element): number {
  let characters = 0;
  for (const attribute of Array.from(element.attributes)) characters += attribute.value.length;
  if (element.nodeName === 'style') characters += element.textContent?.length ?? 0;
  return characters;
}

/** The first element of each id, as `getElementById` finds it. */
function elementsById(root: Element): Map<string, Element> {
  const byId = new Map<string, Element>();
  for (const element of allElements(root)) {
    const id = element.getAttribute('id');
    if (id !== null && !byId.has(id)) byId.set(id, element);
  }
  return byId;
}

/**
 * Counts what the loader walks and builds, every `use` expanded into what it refers to, and refuses
 * the document when a count, the nesting or a reference cycle exceeds what a logo can be. Nothing of
 * the loader runs before this, so the counts bound its work.
 */
export function checkSvgComplexity(document: XMLDocument): SvgCounts {
  const root = document.documentElement;
  const byId = elementsById(root);
  const counted = new Map<Element, SvgCounts>();
  const open = new Set<Element>();
  const check = (counts: SvgCounts) => {
    if (
      counts.elements > svgLimits.elements ||
      counts.points > svgLimits.points ||
      counts.work > svgLimits.shapeWork ||
      counts.characters > svgLimits.characters
    ) {
      throw new Error(svgTooComplexMessage);
    }
  };
  const add = (total: SvgCounts, part: SvgCounts) => {
    total.elements += part.elements;
    total.subpaths += part.subpaths;
    total.points += part.points;
    total.work += part.work;
    total.characters += part.characters;
    check(total);
  };
  const count = (element: Element, depth: number): SvgCounts => {
    const known = counted.get(element);
    if (known !== undefined) return known;
    if (open.has(element) || depth > svgLimits.nesting) throw new Error(svgTooComplexMessage);
    open.add(element);
    const shape = shapeCounts(element);
    const total: SvgCounts = {
      elements: 1,
      ...shape,
      work: shape.subpaths * shape.points,
      characters: ownCharacters(element),
    };
    check(total);
    if (element.nodeName === 'use') {
      const target = byId.get(referenceOf(element).slice(1));
      if (target) add(total, count(target, depth + 1));
    }
    const isDefs = element.nodeName === 'defs';
    for (const child of elementChildren(element)) {
      if (isDefs && child.nodeName !== 'style' && child.nodeName !== 'defs') continue;
      add(total, count(child, depth + 1));
    }
    open.delete(element);
    counted.set(element, total);
    return total;
  };
  return count(root, 0);
}

/**
 * The loader finds the element a `use` refers to through the use's viewport element, which is
 * missing outside the SVG namespace and is a symbol inside one; every `use` gets the document's
 * own lookup instead, the first element of an id, as browsers resolve references.
 */
function resolveReferences(document: XMLDocument, byId: ReadonlyMap<string, Element>): void {
  const lookup = { getElementById: (id: string) => byId.get(id) ?? null };
  for (const use of Array.from(document.getElementsByTagName('use'))) {
    Object.defineProperty(use, 'viewportElement', { value: lookup, configurable: true });
  }
}

/**
 * Runs the loader on a document already parsed: its `parse` takes only text, which it hands to a
 * `DOMParser`, so for that one synchronous call the parser gives back this document.
 */
function loadDocument(document: XMLDocument): ReturnType<SVGLoader['parse']> {
  const scope = globalThis as { DOMParser: typeof DOMParser };
  const platformParser = scope.DOMParser;
  scope.DOMParser = class {
    parseFromString() {
      return document;
    }
  } as unknown as typeof DOMParser;
  try {
    return new SVGLoader().parse('');
  } finally {
    scope.DOMParser = platformParser;
  }
}

/**
 * Contours of every filled shape a browser paints, in document order, outline before holes, y
 * turned to point up. `paint` tells how each element takes part in painting.
 */
export function svgDocumentToContours(document: XMLDocument, paint: ReadonlyMap<Element, ElementPaint>): OutlineContour[] {
  const root = document.documentElement;
  const byId = elementsById(root);
  resolveReferences(document, byId);
  const instances = shapeInstances(root, paint, byId, referenceOf);
  const { paths } = loadDocument(document);
  // The walk above follows the loader's; should they ever part, no shape could be told painted.
  if (paths.length !== instances.length || paths.some((path, i) => path.userData?.node !== instances[i].node)) {
    throw new Error('the loader walked the document in another order');
  }
  const contours: OutlineContour[] = [];
  let points = 0;
  const append = (source: readonly { x: number; y: number }[]) => {
    const contour: OutlineContour = [];
    for (const { x, y } of source) if (Number.isFinite(x) && Number.isFinite(y)) contour.push([x, -y]);
    if (contour.length === 0) return;
    points += contour.length;
    if (points > svgLimits.points) throw new Error(svgTooComplexMessage);
    contours.push(contour);
  };
  for (const [i, path] of paths.entries()) {
    if (!instances[i].painted) continue;
    for (const shape of path.toShapes()) {
      const { shape: outline, holes } = shape.extractPoints(svgCurveDivisions);
      append(outline);
      for (const hole of holes) append(hole);
    }
  }
  return contours;
}

async function readSvgFile(file: Blob): Promise<VectorData> {
  if (file.size > svgLimits.fileBytes) throw new Error(svgTooLargeMessage);
  const document = parseSvgDocument(await file.text());
  const paint = removeInvisibleContent(document);
  checkSvgComplexity(document);
  const contours = svgDocumentToContours(document, paint);
  if (!contours.some((contour) => contour.length >= 3)) throw new Error(svgNoFilledPathsMessage);
  const data = packVectorData(contours);
  if (data.length > svgLimits.outlineText) throw new Error(svgTooComplexMessage);
  return data;
}

/**
 * Outline data of an SVG logo in the bare form. Whatever fails while the file is read ends as one of
 * the logo sentences; a fault the loader meets in the file's data is an unreadable file.
 */
export async function svgToVectorData(file: Blob): Promise<VectorData> {
  try {
    return await readSvgFile(file);
  } catch (error) {
    if (error instanceof Error && ownMessages.has(error.message)) throw error;
    throw new Error(svgUnreadableMessage);
  }
}
