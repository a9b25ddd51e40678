// What a browser paints of an SVG document, as far as the logo reader needs it: for every element
// its `display`, `visibility` and `fill-rule` from its presentation attributes, its inline style and
// the document's style sheets, cascaded as CSS does, and whether its conditions let it render; and
// the shapes of the loader's walk, in its order, each told whether a browser paints it there.
// Drawing programs write hidden layers and guides this way, and a shape the user cannot see must
// not end up on the ball.
//
// Selectors are read by svg-selectors.ts and matched by svg-selector-matching.ts on one work budget for the whole document; a document
// whose rules would take more is refused rather than held for minutes.

import { conditionsPass, isSvgElement, switchChoice } from './svg-conditions';
import { ElementTable, SelectorMatcher, SelectorWorkExceeded, WorkBudget } from './svg-selector-matching';
import { readSelectorList } from './svg-selectors';
import { normalized, readDeclarations, readStyleSheet, styleSheetApplies, type Declaration } from './svg-style-sheets';

/** How one element takes part in painting. */
export interface ElementPaint {
  /**
   * Not rendered where it stands, nor anything in it: `display: none`, or `display: contents` on an
   * element that cannot pass its content on, or conditions that fail. The root is always rendered.
   */
  unrendered: boolean;
  /** A child of a `switch` other than the one it renders; a `use` may still draw a copy of it. */
  switchedOff?: boolean;
  /** The element's own visibility; absent when it inherits its parent's. */
  visibility?: 'visible' | 'hidden';
  /** The element's own fill rule; absent when it inherits its parent's. */
  fillRule?: 'nonzero' | 'evenodd';
}

/** A shape the loader builds a path for, in the loader's order, and whether a browser paints it. */
export interface ShapeInstance {
  node: Element;
  painted: boolean;
}

const cssWideKeywords = new Set(['inherit', 'initial', 'unset', 'revert', 'revert-layer']);
const displayKeywords = new Set([
  'none', 'contents', 'block', 'inline', 'run-in', 'flow', 'flow-root', 'table', 'flex', 'grid', 'ruby', 'list-item',
  'inline-block', 'inline-table', 'inline-flex', 'inline-grid', 'inline-list-item', 'table-row-group',
  'table-header-group', 'table-footer-group', 'table-row', 'table-cell', 'table-column-group', 'table-column',
  'table-caption', 'ruby-base', 'ruby-text', 'ruby-base-container', 'ruby-text-container', 'math',
  '-webkit-box', '-webkit-inline-box',
]);
/** Words that combine into one display value, such as "block flow" or "inline list-item". */
const displayWords = new Set(['block', 'inline', 'run-in', 'flow', 'flow-root', 'table', 'flex', 'grid', 'ruby', 'list-item']);
/** Elements of SVG whose `display: contents` renders their content as if they were displayed. */
const passContentOn = new Set(['g', 'use', 'svg']);

/** What a display value does; undefined when the value is not one, so the declaration is dropped. */
function readDisplay(value: string): 'none' | 'contents' | 'shown' | undefined {
  if (cssWideKeywords.has(value)) return 'shown';
  if (displayKeywords.has(value)) return value === 'none' || value === 'contents' ? value : 'shown';
  const words = value.split(' ');
  return words.length <= 3 && words.every((word) => displayWords.has(word)) ? 'shown' : undefined;
}

/** A visibility value: "inherit" for the keywords that take the parent's, undefined when invalid. */
function readVisibility(value: string): 'visible' | 'hidden' | 'inherit' | undefined {
  if (value === 'visible' || value === 'initial') return 'visible';
  if (value === 'hidden' || value === 'collapse') return 'hidden';
  return cssWideKeywords.has(value) ? 'inherit' : undefined;
}

/** A fill rule: "inherit" for the keywords that take the parent's, undefined when invalid. */
function readFillRule(value: string): 'nonzero' | 'evenodd' | 'inherit' | undefined {
  if (value === 'nonzero' || value === 'initial') return 'nonzero';
  if (value === 'evenodd') return 'evenodd';
  return cssWideKeywords.has(value) ? 'inherit' : undefined;
}

const readers = { display: readDisplay, visibility: readVisibility, 'fill-rule': readFillRule };
type Property = keyof typeof readers;
const properties = Object.keys(readers) as Property[];

const isRelevant = (declaration: Declaration): declaration is Declaration & { name: Property } =>
  Object.hasOwn(readers, declaration.name) && readers[declaration.name as Property](declaration.value) !== undefined;

/**
 * The declarations of one block that can win anywhere: per property the last valid important one,
 * or else the last valid one.
 */
function blockWinners(declarations: readonly Declaration[]): (Declaration & { name: Property })[] {
  const winners = new Map<Property, Declaration & { name: Property }>();
  for (const declaration of declarations) {
    if (!isRelevant(declaration)) continue;
    const held = winners.get(declaration.name);
    if (!held || declaration.important || !held.important) winners.set(declaration.name, declaration);
  }
  return [...winners.values()];
}

/** Which declaration wins: origin and importance first, then specificity, then order. */
interface Candidate {
  rank: number;
  specificity: number;
  order: number;
  value: string;
}

const presentationRank = 0;
const sheetRank = 1;
const inlineRank = 2;
const importantSheetRank = 3;
const importantInlineRank = 4;

function beats(a: Candidate, b: Candidate | undefined): boolean {
  if (!b) return true;
  if (a.rank !== b.rank) return a.rank > b.rank;
  if (a.specificity !== b.specificity) return a.specificity > b.specificity;
  return a.order >= b.order;
}

/** The winning declaration of each property for each element, by position in the table. */
type Winners = Record<Property, (Candidate | undefined)[]>;

/** Offers every rule of the style sheets a browser applies to the elements it matches. */
function cascadeStyleSheets(table: ElementTable, budget: WorkBudget, offer: (e: number, name: Property, candidate: Candidate) => void): void {
  const matcher = new SelectorMatcher(table, budget);
  let order = 0;
  for (const style of table.elements) {
    if (style.localName !== 'style' || !(isSvgElement(style) || style.namespaceURI === xhtmlNamespace)) continue;
    if (!styleSheetApplies(style)) continue;
    const sheet = readStyleSheet(style.textContent ?? '', properties);
    for (const rule of sheet.rules) {
      order += 1;
      const declarations = blockWinners(rule.declarations);
      if (declarations.length === 0) continue;
      const selectors = readSelectorList(rule.selectors, sheet.namespaces, (selector) => matcher.mayMatch(selector));
      if (selectors === 'invalid') continue;
      for (const selector of selectors) {
        const matched = matcher.match(selector);
        if (matched.length === 0) continue;
        const offers = declarations.map(({ name, value, important }) => ({
          name,
          candidate: { rank: important ? importantSheetRank : sheetRank, specificity: selector.specificity, order, value },
        }));
        for (const e of matched) for (const { name, candidate } of offers) offer(e, name, candidate);
      }
    }
  }
}

/** What the winning declarations make of one element. */
function elementPaint(element: Element, isRoot: boolean, own: { [P in Property]?: Candidate }): ElementPaint {
  const display = own.display && readDisplay(own.display.value);
  const visibility = own.visibility && readVisibility(own.visibility.value);
  const fillRule = own['fill-rule'] && readFillRule(own['fill-rule'].value);
  const hidden = display === 'none' || (display === 'contents' && isSvgElement(element) && !passContentOn.has(element.localName));
  return {
    unrendered: !isRoot && (hidden || !conditionsPass(element)),
    ...(visibility && visibility !== 'inherit' ? { visibility } : {}),
    ...(fillRule && fillRule !== 'inherit' ? { fillRule } : {}),
  };
}

/**
 * The painting of every element of the document, or undefined when matching the style sheets'
 * selectors would take more than `work` units (svg-selector-matching.ts tells what a unit is).
 */
export function readSvgPaint(document: XMLDocument, work: number): Map<Element, ElementPaint> | undefined {
  const root = document.documentElement;
  const table = new ElementTable(root);
  const winners = Object.fromEntries(properties.map((name) => [name, new Array(table.size)])) as Winners;
  const offer = (e: number, name: Property, candidate: Candidate) => {
    if (beats(candidate, winners[name][e])) winners[name][e] = candidate;
  };
  try {
    cascadeStyleSheets(table, new WorkBudget(work), offer);
  } catch (error) {
    if (error instanceof SelectorWorkExceeded) return undefined;
    throw error;
  }

  const paint = new Map<Element, ElementPaint>();
  table.elements.forEach((element, e) => {
    for (const name of properties) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      const keyword = normalized(value);
      if (readers[name](keyword) !== undefined) offer(e, name, { rank: presentationRank, specificity: 0, order: 0, value: keyword });
    }
    const inline = element.getAttribute('style');
    if (inline !== null) {
      for (const declaration of blockWinners(readDeclarations(inline))) {
        const rank = declaration.important ? importantInlineRank : inlineRank;
        offer(e, declaration.name, { rank, specificity: 0, order: 0, value: declaration.value });
      }
    }
    const own = Object.fromEntries(properties.map((name) => [name, winners[name][e]]));
    paint.set(element, elementPaint(element, element === root, own));
  });
  for (const element of table.elements) {
    if (element.localName !== 'switch' || !isSvgElement(element)) continue;
    const chosen = switchChoice(element);
    for (let child = element.firstElementChild; child; child = child.nextElementSibling) {
      if (child !== chosen) paint.get(child)!.switchedOff = true;
    }
  }
  return paint;
}

const xhtmlNamespace = 'http://www.w3.org/1999/xhtml';

/** Elements whose children a browser paints; `use` paints what it refers to, never its children. */
const paintsChildren = new Set(['svg', 'g', 'a', 'switch', 'symbol', 'foreignObject']);
/** HTML around an SVG (a page saved as XHTML, a `foreignObject`) shows its children but for these. */
const htmlHidingChildren = new Set(['head', 'title', 'script', 'style', 'template', 'noscript']);

const showsChildren = (node: Element) =>
  node.namespaceURI === xhtmlNamespace ? !htmlHidingChildren.has(node.localName) : paintsChildren.has(node.localName);

/** Whether the loader builds a path for the element: it goes by the qualified name. */
function loaderDrawsPath(element: Element): boolean {
  switch (element.nodeName) {
    case 'path': {
      const d = element.getAttribute('d');
      return d !== null && d !== '' && d !== 'none';
    }
    case 'rect':
    case 'polygon':
    case 'polyline':
    case 'circle':
    case 'ellipse':
    case 'line':
      return true;
    default:
      return false;
  }
}

/**
 * The shapes of the loader's walk in its order, each with whether a browser paints it there: not
 * inside an element that is not rendered (the own display and conditions of `defs` do not matter
 * for what refers into it), not of a hidden visibility, which children inherit and may turn visible
 * again, not a child of an element whose children are never painted, nor one its `switch` does
 * not render. What a `use` refers to
 * is walked as its child, as the browser's copy of it inherits from the `use`. The nesting must be
 * bounded before (the complexity check refuses deep and cyclic references).
 */
export function shapeInstances(
  root: Element,
  paint: ReadonlyMap<Element, ElementPaint>,
  byId: ReadonlyMap<string, Element>,
  referenceOf: (use: Element) => string,
): ShapeInstance[] {
  const instances: ShapeInstance[] = [];
  const visit = (node: Element, shown: boolean, visible: boolean) => {
    const own = paint.get(node);
    const name = node.nodeName;
    if (own?.unrendered && node.localName !== 'defs') shown = false;
    if (own?.visibility) visible = own.visibility === 'visible';
    if (loaderDrawsPath(node)) instances.push({ node, painted: shown && visible });
    if (name === 'use') {
      const target = byId.get(referenceOf(node).slice(1));
      if (target) visit(target, shown, visible);
    }
    const childrenShown = shown && showsChildren(node);
    for (const child of Array.from(node.children)) {
      if (name === 'defs' && child.nodeName !== 'style' && child.nodeName !== 'defs') continue;
      visit(child, childrenShown && paint.get(child)?.switchedOff !== true, visible);
    }
  };
  visit(root, true, true);
  return instances;
}
