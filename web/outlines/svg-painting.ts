// What a browser paints of an SVG document, as far as the logo reader needs it: the `display` and
// `visibility` of every element from its presentation attributes, its inline style and the
// document's style sheets, cascaded as CSS does; and the shapes of the loader's walk, in its order,
// each told whether a browser paints it there. Drawing programs write hidden layers and guides
// this way, and a shape the user cannot see must not end up on the ball.
//
// Every text is read in one pass without patterns. Selectors are matched a compound at a time by
// the document itself and combined level by level over the elements in document order, so the work
// is the number of elements times the compounds of the selectors that set these two properties.

/** How one element takes part in painting. */
export interface ElementPaint {
  /** `display: none`: the element and everything in it are not painted where they stand. */
  displayNone: boolean;
  /** The element's own visibility; absent when it inherits its parent's. */
  visibility?: 'visible' | 'hidden';
}

/** A shape the loader builds a path for, in the loader's order, and whether a browser paints it. */
export interface ShapeInstance {
  node: Element;
  painted: boolean;
}

interface Declaration {
  name: string;
  value: string;
  important: boolean;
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

/** Whether a display value hides; undefined when the value is not one, so the declaration is dropped. */
function readDisplay(value: string): boolean | undefined {
  if (cssWideKeywords.has(value)) return false;
  if (displayKeywords.has(value)) return value === 'none';
  const words = value.split(' ');
  return words.length <= 3 && words.every((word) => displayWords.has(word)) ? false : undefined;
}

/** A visibility value: "inherit" for the keywords that take the parent's, undefined when invalid. */
function readVisibility(value: string): 'visible' | 'hidden' | 'inherit' | undefined {
  if (value === 'visible' || value === 'initial') return 'visible';
  if (value === 'hidden' || value === 'collapse') return 'hidden';
  return cssWideKeywords.has(value) ? 'inherit' : undefined;
}

const isSpace = (c: string | undefined) => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';

/** Where the string that opens at `start` ends (after its closing quote, or at the end). */
function stringEnd(text: string, start: number): number {
  const quote = text[start];
  let i = start + 1;
  while (i < text.length && text[i] !== quote) i += text[i] === '\\' ? 2 : 1;
  return Math.min(text.length, i + 1);
}

/** The text without its comments. */
function withoutComments(text: string): string {
  if (!text.includes('/*')) return text;
  let out = '';
  let from = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") i = stringEnd(text, i);
    else if (c === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      out += text.slice(from, i) + ' ';
      i = from = close < 0 ? text.length : close + 2;
    } else i += 1;
  }
  return out + text.slice(from);
}

/** Pieces of a text between separators that stand outside strings, brackets and parentheses. */
function splitTopLevel(text: string, separator: string): string[] {
  const pieces: string[] = [];
  let depth = 0;
  let from = 0;
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = stringEnd(text, i);
      continue;
    }
    if (c === '(' || c === '[') depth += 1;
    else if ((c === ')' || c === ']') && depth > 0) depth -= 1;
    else if (c === separator && depth === 0) {
      pieces.push(text.slice(from, i));
      from = i + 1;
    }
    i += 1;
  }
  pieces.push(text.slice(from));
  return pieces;
}

/** Keyword text as CSS compares it: lower case, single spaces. */
function normalized(value: string): string {
  let out = '';
  let space = false;
  for (const c of value.trim().toLowerCase()) {
    if (isSpace(c)) space = true;
    else {
      if (space && out !== '') out += ' ';
      space = false;
      out += c;
    }
  }
  return out;
}

/** The declarations of a style attribute or of a rule's block. */
function readDeclarations(text: string): Declaration[] {
  const declarations: Declaration[] = [];
  for (const piece of splitTopLevel(withoutComments(text), ';')) {
    const colon = piece.indexOf(':');
    if (colon < 0) continue;
    const name = normalized(piece.slice(0, colon));
    let value = normalized(piece.slice(colon + 1));
    let important = false;
    const bang = value.lastIndexOf('!');
    if (bang >= 0 && normalized(value.slice(bang + 1)) === 'important') {
      important = true;
      value = normalized(value.slice(0, bang));
    }
    declarations.push({ name, value, important });
  }
  return declarations;
}

/** Where the block that opens at `open` ends: after its matching closing brace, or at the end. */
function blockEnd(text: string, open: number): number {
  let depth = 0;
  let i = open;
  while (i < text.length) {
    const c = text[i];
    if (c === '"' || c === "'") {
      i = stringEnd(text, i);
      continue;
    }
    if (c === '{') depth += 1;
    else if (c === '}' && --depth === 0) return i + 1;
    i += 1;
  }
  return text.length;
}

interface Rule {
  selectors: string;
  declarations: Declaration[];
}

/**
 * The style rules of a style sheet in order. At-rules are passed over with their blocks: media
 * queries and imports do not hold the layers of a logo.
 */
function readStyleSheet(source: string): Rule[] {
  const text = withoutComments(source);
  const rules: Rule[] = [];
  let i = 0;
  while (i < text.length) {
    while (i < text.length && isSpace(text[i])) i += 1;
    if (text.startsWith('<!--', i)) i += 4;
    else if (text.startsWith('-->', i)) i += 3;
    else if (i < text.length) {
      let j = i;
      while (j < text.length && text[j] !== '{' && !(text[i] === '@' && text[j] === ';')) {
        j = text[j] === '"' || text[j] === "'" ? stringEnd(text, j) : j + 1;
      }
      if (j >= text.length) break;
      if (text[j] === ';') {
        i = j + 1;
        continue;
      }
      const end = blockEnd(text, j);
      if (text[i] !== '@') rules.push({ selectors: text.slice(i, j), declarations: readDeclarations(text.slice(j + 1, end - 1)) });
      i = end;
    }
  }
  return rules;
}

/** One selector as compounds joined by combinators, with its specificity. */
interface Selector {
  compounds: string[];
  /** combinators[i] joins compounds[i] and compounds[i + 1]: " ", ">", "+" or "~". */
  combinators: string[];
  specificity: number;
}

const combinatorCharacters = new Set(['>', '+', '~']);

function compoundSpecificity(compound: string): number {
  let ids = 0;
  let classes = 0;
  let types = 0;
  let i = 0;
  if (compound[0] !== '*' && !'#.[:'.includes(compound[0])) types += 1;
  while (i < compound.length) {
    const c = compound[i];
    if (c === '#') ids += 1;
    else if (c === '.' || c === ':') classes += 1;
    else if (c === '[') {
      classes += 1;
      while (i < compound.length && compound[i] !== ']') i = compound[i] === '"' || compound[i] === "'" ? stringEnd(compound, i) : i + 1;
    }
    i += 1;
  }
  return ids * 1_000_000 + classes * 1_000 + types;
}

const pseudoElements = [':before', ':after', ':first-line', ':first-letter'];

/**
 * A selector of compounds the document can match one by one; undefined for one that matches no
 * element (a pseudo-element) or that holds functional pseudo-classes, which this reader does not
 * follow; "invalid" for text that is no selector, which drops its whole rule as in CSS.
 */
function readSelector(text: string): Selector | undefined | 'invalid' {
  const compounds: string[] = [];
  const combinators: string[] = [];
  let pending: string | undefined;
  let i = 0;
  const source = text.trim();
  if (source === '') return 'invalid';
  while (i < source.length) {
    const c = source[i];
    if (isSpace(c) || combinatorCharacters.has(c)) {
      if (compounds.length === 0) return 'invalid';
      if (combinatorCharacters.has(c)) {
        if (pending !== undefined && pending !== ' ') return 'invalid';
        pending = c;
      } else pending ??= ' ';
      i += 1;
      continue;
    }
    let j = i;
    while (j < source.length && !isSpace(source[j]) && !combinatorCharacters.has(source[j])) {
      const d = source[j];
      if (d === '(' || d === ')') return undefined;
      if (d === '[') {
        while (j < source.length && source[j] !== ']') j = source[j] === '"' || source[j] === "'" ? stringEnd(source, j) : j + 1;
      }
      j += 1;
    }
    const compound = source.slice(i, j);
    if (compounds.length > 0) {
      if (pending === undefined) return 'invalid';
      combinators.push(pending);
    }
    pending = undefined;
    compounds.push(compound);
    i = j;
  }
  if (pending !== undefined && pending !== ' ') return 'invalid';
  const lower = source.toLowerCase();
  if (lower.includes('::') || pseudoElements.some((name) => lower.includes(name))) return undefined;
  return { compounds, combinators, specificity: compounds.reduce((sum, compound) => sum + compoundSpecificity(compound), 0) };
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

const isValid = (name: string, value: string) =>
  name === 'display' ? readDisplay(value) !== undefined : readVisibility(value) !== undefined;

/** Document-order element lists with each element's parent and previous sibling as positions. */
function elementTree(root: Element) {
  const elements: Element[] = [];
  const parents: number[] = [];
  const previous: number[] = [];
  const position = new Map<Element, number>();
  const stack: Element[] = [root];
  while (stack.length > 0) {
    const element = stack.pop()!;
    position.set(element, elements.length);
    elements.push(element);
    parents.push(element === root ? -1 : (position.get(element.parentElement!) ?? -1));
    const sibling = element === root ? null : element.previousElementSibling;
    previous.push(sibling ? (position.get(sibling) ?? -1) : -1);
    const children = Array.from(element.children);
    for (let k = children.length - 1; k >= 0; k -= 1) stack.push(children[k]);
  }
  return { elements, parents, previous };
}

type Tree = ReturnType<typeof elementTree>;

/** 1 for every element (by position) that the selector matches. */
function matchSelector(tree: Tree, selector: Selector): Uint8Array {
  const { elements, parents, previous } = tree;
  const n = elements.length;
  let matched = new Uint8Array(0);
  selector.compounds.forEach((compound, level) => {
    const combinator = level > 0 ? selector.combinators[level - 1] : '';
    const last = matched;
    // For " " and "~": whether some ancestor or earlier sibling matched the level before.
    const reach = new Uint8Array(combinator === ' ' || combinator === '~' ? n : 0);
    const next = new Uint8Array(n);
    for (let e = 0; e < n; e += 1) {
      let related = true;
      if (combinator !== '') {
        const other = combinator === ' ' || combinator === '>' ? parents[e] : previous[e];
        if (combinator === ' ' || combinator === '~') {
          reach[e] = other >= 0 && (last[other] === 1 || reach[other] === 1) ? 1 : 0;
          related = reach[e] === 1;
        } else related = other >= 0 && last[other] === 1;
      }
      if (related && elements[e].matches(compound)) next[e] = 1;
    }
    matched = next;
  });
  return matched;
}

/** True when the compounds of the selector are all selectors the document can match. */
function matchable(root: Element, selector: Selector): boolean {
  try {
    for (const compound of selector.compounds) root.matches(compound);
    return true;
  } catch {
    return false;
  }
}

/**
 * The `display` and `visibility` of every element of the document, or undefined when matching the
 * style sheets' selectors would take more than `work` element tests.
 */
export function readSvgPaint(document: XMLDocument, work: number): Map<Element, ElementPaint> | undefined {
  const root = document.documentElement;
  const tree = elementTree(root);
  const winners = new Map<Element, Map<string, Candidate>>();
  const offer = (element: Element, name: string, candidate: Candidate) => {
    let own = winners.get(element);
    if (!own) winners.set(element, (own = new Map()));
    if (beats(candidate, own.get(name))) own.set(name, candidate);
  };
  const relevant = (declaration: Declaration) =>
    (declaration.name === 'display' || declaration.name === 'visibility') && isValid(declaration.name, declaration.value);

  // The rules that set either property, with the selectors the document can match, all counted
  // before any is matched.
  const applicable: { selector: Selector; declarations: Declaration[]; order: number }[] = [];
  let order = 0;
  let spent = 0;
  for (const style of tree.elements) {
    if (style.localName !== 'style') continue;
    for (const rule of readStyleSheet(style.textContent ?? '')) {
      order += 1;
      const declarations = rule.declarations.filter(relevant);
      if (declarations.length === 0) continue;
      const selectors = splitTopLevel(rule.selectors, ',').map(readSelector);
      if (selectors.some((selector) => selector === 'invalid' || (selector && !matchable(root, selector)))) continue;
      for (const selector of selectors) {
        if (!selector || selector === 'invalid') continue;
        spent += tree.elements.length * selector.compounds.length;
        if (spent > work) return undefined;
        applicable.push({ selector, declarations, order });
      }
    }
  }
  for (const { selector, declarations, order } of applicable) {
    matchSelector(tree, selector).forEach((hit, e) => {
      if (hit === 0) return;
      for (const { name, value, important } of declarations) {
        offer(tree.elements[e], name, { rank: important ? importantSheetRank : sheetRank, specificity: selector.specificity, order, value });
      }
    });
  }

  const paint = new Map<Element, ElementPaint>();
  for (const element of tree.elements) {
    for (const name of ['display', 'visibility']) {
      const value = element.getAttribute(name);
      if (value === null) continue;
      const keyword = normalized(value);
      if (isValid(name, keyword)) offer(element, name, { rank: presentationRank, specificity: 0, order: 0, value: keyword });
    }
    const inline = element.getAttribute('style');
    if (inline !== null) {
      for (const declaration of readDeclarations(inline)) {
        if (!relevant(declaration)) continue;
        const rank = declaration.important ? importantInlineRank : inlineRank;
        offer(element, declaration.name, { rank, specificity: 0, order: 0, value: declaration.value });
      }
    }
    const own = winners.get(element);
    const display = own?.get('display');
    const visibility = own?.get('visibility') && readVisibility(own.get('visibility')!.value);
    paint.set(element, {
      displayNone: display ? readDisplay(display.value) === true : false,
      ...(visibility && visibility !== 'inherit' ? { visibility } : {}),
    });
  }
  return paint;
}

/** Elements whose children a browser paints; `use` paints what it refers to, never its children. */
const paintsChildren = new Set(['svg', 'g', 'a', 'switch', 'symbol', 'foreignObject']);
/** HTML around an SVG (a page saved as XHTML, a `foreignObject`) shows its children but for these. */
const htmlHidingChildren = new Set(['head', 'title', 'script', 'style', 'template', 'noscript']);
const xhtmlNamespace = 'http://www.w3.org/1999/xhtml';

const showsChildren = (node: Element) =>
  node.namespaceURI === xhtmlNamespace ? !htmlHidingChildren.has(node.localName) : paintsChildren.has(node.localName);

/** Elements a `switch` can choose. */
const switchable = new Set([
  'a', 'foreignObject', 'g', 'image', 'svg', 'switch', 'text', 'use',
  'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon',
]);

/** The primary language of the reader's user, for `systemLanguage` tests. */
function userLanguage(): string {
  const language = typeof navigator === 'undefined' ? '' : navigator.language;
  return (language || 'en').split('-')[0].toLowerCase();
}

/**
 * The one child a `switch` paints: the first that can be chosen and passes its conditions. No
 * extension is supported, and a language list passes when it names the user's language.
 */
function switchChoice(node: Element): Element | null {
  for (const child of Array.from(node.children)) {
    if (!switchable.has(child.localName) || child.hasAttribute('requiredExtensions')) continue;
    const languages = child.getAttribute('systemLanguage');
    if (languages !== null && !languages.split(',').some((tag) => tag.trim().split('-')[0].toLowerCase() === userLanguage())) continue;
    return child;
  }
  return null;
}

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
 * inside an element of `display: none` (the own display of `defs` does not matter for what refers
 * into it), not of a hidden visibility, which children inherit and may turn visible
 * again, and not a child of an element whose children are never painted. What a `use` refers to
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
    if (own?.displayNone && node.localName !== 'defs') shown = false;
    if (own?.visibility) visible = own.visibility === 'visible';
    if (loaderDrawsPath(node)) instances.push({ node, painted: shown && visible });
    if (name === 'use') {
      const target = byId.get(referenceOf(node).slice(1));
      if (target) visit(target, shown, visible);
    }
    const childrenShown = shown && showsChildren(node);
    const chosen = node.localName === 'switch' ? switchChoice(node) : undefined;
    for (const child of Array.from(node.children)) {
      if (name === 'defs' && child.nodeName !== 'style' && child.nodeName !== 'defs') continue;
      visit(child, childrenShown && (chosen === undefined || child === chosen), visible);
    }
  };
  visit(root, true, true);
  return instances;
}
