// SVG logos to outline data: the file is read once as XML, checked, stripped of what a browser never
// shows, and handed to three.js's SVG loader, whose shapes give the contours.
import { SVGLoader } from 'three/examples/jsm/loaders/SVGLoader.js';
import { packVectorData, type OutlineContour, type VectorData } from './vector-data';

export const svgNoFilledPathsMessage = 'This SVG has no filled paths. Convert strokes to outlines and try again.';
export const svgTooLargeMessage = 'This SVG file is too large for a logo. Use a file of at most 5 MB.';
export const svgTooComplexMessage = 'This SVG is too complex for a logo. Simplify it and try again.';
export const svgUnreadableMessage = 'This SVG file has an XML error and cannot be read.';

/** Limits far above any real logo; beyond them an SVG would stall the page and swell the design. */
export const svgLimits = Object.freeze({
  fileBytes: 5 * 1024 * 1024,
  /** Elements with every `use` reference expanded. */
  elements: 10_000,
  nesting: 256,
  points: 100_000,
  /** Characters of the outline data. */
  outlineText: 2_000_000,
});

/** Sampling steps per curve segment of a shape's point extraction. */
export const svgCurveDivisions = 10;

const svgNamespace = 'http://www.w3.org/2000/svg';
const xlinkNamespace = 'http://www.w3.org/1999/xlink';

/** Content that is never drawn by itself; only `symbol` can be drawn, through a `use` reference. */
const neverDrawn = new Set(['clipPath', 'mask', 'marker', 'pattern']);

/** Parses the markup as an SVG document; an XML error refuses the file instead of cutting it short. */
export function parseSvgDocument(markup: string): XMLDocument {
  const document = new DOMParser().parseFromString(markup, 'image/svg+xml');
  if (document.getElementsByTagNameNS('*', 'parsererror').length > 0) throw new Error(svgUnreadableMessage);
  return document;
}

function elementChildren(element: Element): Element[] {
  return Array.from(element.children);
}

function allElements(root: Element): Element[] {
  const elements: Element[] = [];
  const stack = [root];
  while (stack.length > 0) {
    const element = stack.pop()!;
    elements.push(element);
    for (const child of elementChildren(element).reverse()) stack.push(child);
  }
  return elements;
}

function hasAncestor(element: Element, name: string): boolean {
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    if (parent.localName === name) return true;
  }
  return false;
}

function isDisplayNone(element: Element): boolean {
  if (element.getAttribute('display')?.trim().toLowerCase() === 'none') return true;
  const style = element.getAttribute('style');
  return style !== null && /(?:^|;)\s*display\s*:\s*none\s*(?:!\s*important\s*)?(?:;|$)/i.test(style);
}

/**
 * Removes what a browser leaves out of the picture: elements with `display: none` (a symbol's or a
 * defs' own display does not matter for its references), and clip paths, masks, markers and
 * patterns, which the loader would otherwise draw as shapes. Symbols outside `defs` move into one,
 * so that they are drawn only where a `use` refers to them.
 */
export function removeInvisibleContent(document: XMLDocument): void {
  const root = document.documentElement;
  if (isDisplayNone(root)) root.replaceChildren();
  for (const element of allElements(root)) {
    if (element === root || !element.isConnected) continue;
    const name = element.localName;
    if (neverDrawn.has(name) || (name !== 'symbol' && name !== 'defs' && isDisplayNone(element))) element.remove();
  }
  const symbols = allElements(root).filter((element) => element.localName === 'symbol' && !hasAncestor(element, 'defs'));
  if (symbols.length === 0) return;
  const defs = document.createElementNS(svgNamespace, 'defs');
  root.appendChild(defs);
  for (const symbol of symbols) if (!hasAncestor(symbol, 'defs')) defs.appendChild(symbol);
}

function referenceOf(element: Element): string {
  return element.getAttributeNS(xlinkNamespace, 'href') || element.getAttribute('href') || '';
}

/**
 * Counts the elements the loader walks, every `use` expanded into what it refers to, and refuses
 * the document when the count, the nesting or a reference cycle exceeds what a logo can be.
 */
export function checkSvgComplexity(document: XMLDocument): number {
  const root = document.documentElement;
  const byId = new Map<string, Element>();
  for (const element of allElements(root)) {
    const id = element.getAttribute('id');
    if (id !== null && !byId.has(id)) byId.set(id, element);
  }
  const counted = new Map<Element, number>();
  const open = new Set<Element>();
  const count = (element: Element, depth: number): number => {
    const known = counted.get(element);
    if (known !== undefined) return known;
    if (open.has(element) || depth > svgLimits.nesting) throw new Error(svgTooComplexMessage);
    open.add(element);
    let total = 1;
    if (element.localName === 'use') {
      const target = byId.get(referenceOf(element).slice(1));
      if (target) total += count(target, depth + 1);
    }
    const isDefs = element.localName === 'defs';
    for (const child of elementChildren(element)) {
      if (isDefs && child.localName !== 'style' && child.localName !== 'defs') continue;
      total += count(child, depth + 1);
      if (total > svgLimits.elements) throw new Error(svgTooComplexMessage);
    }
    open.delete(element);
    counted.set(element, total);
    return total;
  };
  const total = count(root, 0);
  if (total > svgLimits.elements) throw new Error(svgTooComplexMessage);
  return total;
}

/** Contours of every filled shape in document order, outline before holes, y turned to point up. */
export function svgMarkupToContours(markup: string): OutlineContour[] {
  const { paths } = new SVGLoader().parse(markup);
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
  for (const path of paths) {
    for (const shape of path.toShapes()) {
      const { shape: outline, holes } = shape.extractPoints(svgCurveDivisions);
      append(outline);
      for (const hole of holes) append(hole);
    }
  }
  return contours;
}

/** Outline data of an SVG logo in the bare form. */
export async function svgToVectorData(file: Blob): Promise<VectorData> {
  if (file.size > svgLimits.fileBytes) throw new Error(svgTooLargeMessage);
  const document = parseSvgDocument(await file.text());
  removeInvisibleContent(document);
  checkSvgComplexity(document);
  const contours = svgMarkupToContours(new XMLSerializer().serializeToString(document));
  if (!contours.some((contour) => contour.length >= 3)) throw new Error(svgNoFilledPathsMessage);
  const data = packVectorData(contours);
  if (data.length > svgLimits.outlineText) throw new Error(svgTooComplexMessage);
  return data;
}
