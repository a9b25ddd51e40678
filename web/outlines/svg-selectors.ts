// CSS selectors over an SVG document, read and matched by the logo reader itself: the document's
// own matching takes time that grows with every class and attribute it compares, beyond any bound
// the reader could set, and a style sheet of a few megabytes can hold it for minutes.
//
// A selector list is read as a browser reads it: one invalid selector drops the whole list, names
// may hold CSS escapes, and specificity counts ids, classes and types apart, each up to 255 as the
// web engines count them. Selectors that never match in a picture (pseudo-elements, pseudo-classes
// of pointer, focus, links or forms) and the functional pseudo-classes (`:not`, `:is`, `:has`, …),
// which drawing programs do not write, are valid but left out.
//
// Matching starts from the elements that can match a selector's last compound, found through its
// id, a class or its type, and goes leftwards through the combinators, remembering each element's
// answer at each level, so a selector costs at most its compounds times the elements. Every test
// charges a work budget as it runs, attribute values by their length; past the budget the
// matching stops.

import { isCssSpace } from './svg-style-sheets';

export type Combinator = ' ' | '>' | '+' | '~';

type Structural = 'root' | 'first-child' | 'last-child' | 'only-child' | 'first-of-type' | 'last-of-type' | 'only-of-type' | 'empty';

interface AttributeTest {
  name: string;
  /** `[*|name]`: the attribute in any namespace; otherwise only without one. */
  anyNamespace: boolean;
  operator: '' | '=' | '~=' | '|=' | '^=' | '$=' | '*=';
  value: string;
  /** The `i` flag: values compared in any letter case. */
  caseless: boolean;
}

/** One compound; each list is absent while it would be empty. */
export interface Compound {
  /** Local name of a type selector; absent for `*` or none. */
  tag?: string;
  ids?: string[];
  classes?: string[];
  attributes?: AttributeTest[];
  structural?: Structural[];
}

export interface Selector {
  compounds: Compound[];
  /** combinators[i] joins compounds[i] and compounds[i + 1]. */
  combinators: Combinator[];
  /** Ids, classes and types, 8 bits each, each saturating at 255. */
  specificity: number;
}

/** Selectors longer than this match nothing a logo holds: the reader refuses them. */
export const maxCompounds = 256;

/** The selector work ran past its budget. */
export class SelectorWorkExceeded extends Error {
  constructor() {
    super('the style rules take more work than a logo can');
  }
}

export class WorkBudget {
  spent = 0;
  constructor(readonly limit: number) {}
  charge(units: number): void {
    this.spent += units;
    if (this.spent > this.limit) throw new SelectorWorkExceeded();
  }
}

const structural = new Set<string>(['root', 'first-child', 'last-child', 'only-child', 'first-of-type', 'last-of-type', 'only-of-type', 'empty']);
/** Valid pseudo-classes that no element of a picture ever has. */
const neverInPicture = new Set([
  'active', 'any-link', 'autofill', 'checked', 'current', 'default', 'disabled', 'enabled', 'focus', 'focus-visible',
  'focus-within', 'fullscreen', 'future', 'host', 'hover', 'in-range', 'indeterminate', 'invalid', 'link', 'modal', 'open',
  'optional', 'out-of-range', 'past', 'picture-in-picture', 'placeholder-shown', 'popover-open', 'read-only', 'read-write',
  'required', 'target', 'user-invalid', 'user-valid', 'valid', 'visited', 'xr-overlay', '-webkit-any-link',
  '-webkit-autofill', '-webkit-full-screen', 'window-inactive', 'horizontal', 'vertical', 'decrement', 'increment',
  'start', 'end', 'double-button', 'single-button', 'no-button', 'corner-present',
]);
const functionalPseudoClasses = new Set([
  'not', 'is', 'where', 'has', 'matches', '-webkit-any', 'nth-child', 'nth-last-child', 'nth-of-type', 'nth-last-of-type',
  'lang', 'dir', 'host', 'host-context', 'state',
]);
const legacyPseudoElements = new Set(['before', 'after', 'first-line', 'first-letter']);
const pseudoElements = new Set([
  ...legacyPseudoElements, 'marker', 'selection', 'placeholder', 'backdrop', 'file-selector-button', 'target-text',
  'spelling-error', 'grammar-error', 'cue', 'cue-region', 'first-letter', 'details-content', 'column', 'scroll-marker',
  'scroll-marker-group', 'view-transition', 'search-text', 'checkmark', 'picker-icon',
]);
const functionalPseudoElements = new Set([
  'part', 'slotted', 'highlight', 'cue', 'cue-region', 'picker', 'scroll-button', 'view-transition-group',
  'view-transition-image-pair', 'view-transition-old', 'view-transition-new',
]);

const isNewline = (c: string | undefined) => c === '\n' || c === '\r' || c === '\f';
const isHex = (c: string | undefined) => c !== undefined && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
const isNameStart = (c: string | undefined) =>
  c !== undefined && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c === '_' || c.charCodeAt(0) >= 0x80);
const isNameCharacter = (c: string | undefined) => isNameStart(c) || c === '-' || (c !== undefined && c >= '0' && c <= '9');

/** Thrown while a selector is read: the text is no selector. */
class Invalid extends Error {}

/** Reads one selector list left to right. */
class SelectorReader {
  i = 0;
  /** Set while a selector is read when it matches nothing or holds what the reader does not follow. */
  leftOut = false;
  constructor(
    readonly text: string,
    readonly namespaces: ReadonlySet<string>,
  ) {}

  skipSpace(): boolean {
    const start = this.i;
    while (isCssSpace(this.text[this.i])) this.i += 1;
    return this.i > start;
  }

  validEscape(at: number): boolean {
    return this.text[at] === '\\' && !isNewline(this.text[at + 1]);
  }

  startsIdentifier(at: number): boolean {
    const c = this.text[at];
    if (c === '-') {
      const next = this.text[at + 1];
      return isNameStart(next) || next === '-' || this.validEscape(at + 1);
    }
    return isNameStart(c) || this.validEscape(at);
  }

  /** The code point of the escape at the reader (after its backslash), consumed. */
  escape(): string {
    const text = this.text;
    if (this.i >= text.length) return '\uFFFD';
    if (isHex(text[this.i])) {
      let end = this.i;
      while (end < text.length && end - this.i < 6 && isHex(text[end])) end += 1;
      const code = parseInt(text.slice(this.i, end), 16);
      this.i = end;
      if (text[this.i] === '\r' && text[this.i + 1] === '\n') this.i += 2;
      else if (isCssSpace(text[this.i])) this.i += 1;
      return code === 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff ? '\uFFFD' : String.fromCodePoint(code);
    }
    const code = text.codePointAt(this.i)!;
    this.i += code > 0xffff ? 2 : 1;
    return String.fromCodePoint(code);
  }

  /** Name characters and escapes from the reader on. */
  name(): string {
    let out = '';
    let from = this.i;
    for (;;) {
      if (isNameCharacter(this.text[this.i])) this.i += 1;
      else if (this.validEscape(this.i)) {
        out += this.text.slice(from, this.i);
        this.i += 1;
        out += this.escape();
        from = this.i;
      } else return out + this.text.slice(from, this.i);
    }
  }

  identifier(): string {
    if (!this.startsIdentifier(this.i)) throw new Invalid();
    return this.name();
  }

  /** A quoted string at the reader, consumed; a line break inside is an error. */
  string(): string {
    const quote = this.text[this.i];
    this.i += 1;
    let out = '';
    while (this.i < this.text.length) {
      const c = this.text[this.i];
      if (c === quote) {
        this.i += 1;
        return out;
      }
      if (isNewline(c)) throw new Invalid();
      this.i += 1;
      if (c !== '\\') out += c;
      else if (this.text[this.i] === '\r' && this.text[this.i + 1] === '\n') this.i += 2;
      else if (isNewline(this.text[this.i])) this.i += 1;
      else if (this.i < this.text.length) out += this.escape();
    }
    return out;
  }

  /** Past the parenthesised arguments that open at the reader. */
  skipArguments(): void {
    let depth = 0;
    while (this.i < this.text.length) {
      const c = this.text[this.i];
      if (c === '"' || c === "'") {
        this.string();
        continue;
      }
      this.i += c === '\\' ? 2 : 1;
      if (c === '(') depth += 1;
      else if (c === ')' && --depth === 0) return;
    }
    throw new Invalid();
  }

  /** A namespace prefix: only `*` and declared ones are valid, and the reader follows only `*`. */
  prefix(prefix: string): void {
    if (prefix === '*') return;
    if (prefix !== '' && !this.namespaces.has(prefix)) throw new Invalid();
    this.leftOut = true;
  }

  /** A type selector, `*`, or either with a namespace prefix; undefined when none stands here. */
  typeSelector(): { tag?: string } | undefined {
    const text = this.text;
    const local = () => {
      if (text[this.i] === '*') {
        this.i += 1;
        return undefined;
      }
      return this.identifier();
    };
    if (text[this.i] === '|') {
      this.i += 1;
      this.prefix('');
      return { tag: local() };
    }
    if (text[this.i] !== '*' && !this.startsIdentifier(this.i)) return undefined;
    const first = local();
    if (text[this.i] === '|' && text[this.i + 1] !== '=' && (text[this.i + 1] === '*' || this.startsIdentifier(this.i + 1))) {
      this.i += 1;
      this.prefix(first ?? '*');
      return { tag: local() };
    }
    return { tag: first };
  }

  attribute(): AttributeTest {
    const text = this.text;
    this.i += 1;
    this.skipSpace();
    let anyNamespace = false;
    if (text[this.i] === '*' && text[this.i + 1] === '|') {
      anyNamespace = true;
      this.i += 2;
    } else if (text[this.i] === '|' && text[this.i + 1] !== '=') {
      this.i += 1;
    }
    let name = this.identifier();
    if (!anyNamespace && text[this.i] === '|' && text[this.i + 1] !== '=') {
      this.i += 1;
      this.prefix(name);
      name = this.identifier();
    }
    this.skipSpace();
    const test: AttributeTest = { name, anyNamespace, operator: '', value: '', caseless: false };
    if (text[this.i] !== ']') {
      const c = text[this.i];
      if (c === '=') this.i += 1;
      else if ('~|^$*'.includes(c ?? '_') && text[this.i + 1] === '=') this.i += 2;
      else throw new Invalid();
      test.operator = (c === '=' ? '=' : `${c}=`) as AttributeTest['operator'];
      this.skipSpace();
      test.value = text[this.i] === '"' || text[this.i] === "'" ? this.string() : this.identifier();
      this.skipSpace();
      if (text[this.i] !== ']') {
        const flag = this.identifier().toLowerCase();
        if (flag !== 'i' && flag !== 's') throw new Invalid();
        test.caseless = flag === 'i';
        this.skipSpace();
      }
    }
    if (text[this.i] !== ']') throw new Invalid();
    this.i += 1;
    return test;
  }

  /** A pseudo-class or pseudo-element at the reader; returns whether it was a pseudo-element. */
  pseudo(compound: Compound, counts: { classes: number; types: number }): boolean {
    this.i += 1;
    const element = this.text[this.i] === ':';
    if (element) this.i += 1;
    const name = this.identifier().toLowerCase();
    const functional = this.text[this.i] === '(';
    if (functional) this.skipArguments();
    if (element || (!functional && legacyPseudoElements.has(name))) {
      const known = functional ? functionalPseudoElements.has(name) : pseudoElements.has(name) || name.startsWith('-webkit-');
      if (!known) throw new Invalid();
      counts.types += 1;
      this.leftOut = true;
      return true;
    }
    counts.classes += 1;
    if (functional) {
      if (!functionalPseudoClasses.has(name)) throw new Invalid();
      this.leftOut = true;
    } else if (name === 'scope') (compound.structural ??= []).push('root');
    else if (structural.has(name)) (compound.structural ??= []).push(name as Structural);
    else if (neverInPicture.has(name)) this.leftOut = true;
    else if (name !== 'defined') throw new Invalid();
    return false;
  }

  /** One compound; `pseudoElement` tells whether it ended with a pseudo-element. */
  compound(counts: { ids: number; classes: number; types: number }): { compound: Compound; pseudoElement: boolean } {
    const compound: Compound = {};
    const start = this.i;
    const type = this.typeSelector();
    if (type?.tag !== undefined) {
      compound.tag = type.tag;
      counts.types += 1;
    }
    let pseudoElement = false;
    for (;;) {
      const c = this.text[this.i];
      if (pseudoElement && c !== ':') break;
      if (c === '#') {
        this.i += 1;
        (compound.ids ??= []).push(this.identifier());
        counts.ids += 1;
      } else if (c === '.') {
        this.i += 1;
        (compound.classes ??= []).push(this.identifier());
        counts.classes += 1;
      } else if (c === '[') {
        (compound.attributes ??= []).push(this.attribute());
        counts.classes += 1;
      } else if (c === ':') {
        if (this.pseudo(compound, counts)) pseudoElement = true;
      } else break;
    }
    if (this.i === start) throw new Invalid();
    return { compound, pseudoElement };
  }

  /** One selector up to a comma or the end; undefined when it is left out. */
  selector(): Selector | undefined {
    this.leftOut = false;
    const counts = { ids: 0, classes: 0, types: 0 };
    const compounds: Compound[] = [];
    const combinators: Combinator[] = [];
    this.skipSpace();
    for (;;) {
      const { compound, pseudoElement } = this.compound(counts);
      compounds.push(compound);
      const spaced = this.skipSpace();
      const c = this.text[this.i];
      if (c === undefined || c === ',') break;
      if (pseudoElement) throw new Invalid();
      if (c === '>' || c === '+' || c === '~') {
        this.i += 1;
        this.skipSpace();
        combinators.push(c);
      } else if (spaced) combinators.push(' ');
      else throw new Invalid();
    }
    if (this.leftOut) return undefined;
    if (compounds.length > maxCompounds) throw new SelectorWorkExceeded();
    const clamp = (count: number) => Math.min(count, 255);
    return { compounds, combinators, specificity: clamp(counts.ids) * 65536 + clamp(counts.classes) * 256 + clamp(counts.types) };
  }
}

/**
 * The selectors of a selector list that can match in a picture, or "invalid" when the list holds a
 * selector that is not one, which drops the rule. `namespaces` are the prefixes the sheet declares.
 * A selector of more than `maxCompounds` compounds throws `SelectorWorkExceeded`.
 */
export function readSelectorList(text: string, namespaces: ReadonlySet<string> = new Set()): Selector[] | 'invalid' {
  const reader = new SelectorReader(text, namespaces);
  const selectors: Selector[] = [];
  try {
    for (;;) {
      const selector = reader.selector();
      if (selector) selectors.push(selector);
      if (reader.i >= text.length) return selectors;
      reader.i += 1;
    }
  } catch (error) {
    if (error instanceof Invalid) return 'invalid';
    throw error;
  }
}

/** The elements of a document in document order, with what selectors test of each. */
export class ElementTable {
  readonly elements: Element[] = [];
  /** Position of each element's parent, -1 for the root. */
  readonly parents: number[] = [];
  /** Position of each element's previous element sibling, or -1. */
  readonly previous: number[] = [];
  private readonly names: string[] = [];
  private readonly ids: (string | null)[] = [];
  private readonly classes: (Set<string> | undefined)[] = [];
  private readonly flags: number[] = [];
  private readonly attributeMaps: (Map<string, string[]> | undefined)[] = [];
  private readonly byTag = new Map<string, number[]>();
  private readonly byId = new Map<string, number[]>();
  private readonly byClass = new Map<string, number[]>();
  /** While the table is built: the types among the children of each element seen so far. */
  private readonly typesSeen: Set<string>[] = [];

  constructor(root: Element) {
    const lastChild: number[] = [];
    let node: Element | null = root;
    let parent = -1;
    // One walk in document order by first children and next siblings.
    while (node) {
      const e = this.elements.length;
      const previous = parent >= 0 ? lastChild[parent] : -1;
      if (parent >= 0) lastChild[parent] = e;
      lastChild.push(-1);
      this.add(node, parent, previous);
      const first: Element | null = node.firstElementChild;
      if (first) {
        parent = e;
        node = first;
        continue;
      }
      node = null;
      for (let done = e; done > 0; done = this.parents[done]) {
        const sibling: Element | null = this.elements[done].nextElementSibling;
        if (sibling) {
          node = sibling;
          parent = this.parents[done];
          break;
        }
        this.flags[done] |= structuralBits['last-child'];
      }
    }
    this.flagLastOfType(lastChild);
  }

  private add(element: Element, parent: number, previous: number): void {
    const e = this.elements.length;
    this.elements.push(element);
    this.parents.push(parent);
    this.previous.push(previous);
    this.names.push(element.localName);
    const id = element.getAttribute('id');
    this.ids.push(id);
    const classes = this.readClasses(element.getAttribute('class'));
    this.classes.push(classes);
    this.attributeMaps.push(undefined);
    let flags = isEmpty(element) ? structuralBits.empty : 0;
    if (parent < 0) flags |= rootFlags;
    else {
      if (previous < 0) flags |= structuralBits['first-child'];
      const type = typeOf(element);
      const seen = (this.typesSeen[parent] ??= new Set());
      if (!seen.has(type)) flags |= structuralBits['first-of-type'];
      seen.add(type);
    }
    this.flags.push(flags);
    index(this.byTag, element.localName, e);
    if (id !== null) index(this.byId, id, e);
    for (const name of classes ?? []) index(this.byClass, name, e);
  }

  /** The last of each type among the children of every element, walking back from the last child. */
  private flagLastOfType(lastChild: readonly number[]): void {
    const seen = new Set<string>();
    for (const last of lastChild) {
      seen.clear();
      for (let e = last; e >= 0; e = this.previous[e]) {
        const type = typeOf(this.elements[e]);
        if (!seen.has(type)) this.flags[e] |= structuralBits['last-of-type'];
        seen.add(type);
      }
    }
    this.typesSeen.length = 0;
  }

  private readClasses(value: string | null): Set<string> | undefined {
    if (value === null) return undefined;
    const names = new Set<string>();
    let from = -1;
    for (let i = 0; i <= value.length; i += 1) {
      const space = i === value.length || isCssSpace(value[i]);
      if (space && from >= 0) {
        names.add(value.slice(from, i));
        from = -1;
      } else if (!space && from < 0) from = i;
    }
    return names;
  }

  get size(): number {
    return this.elements.length;
  }

  /** Elements that can match a compound: those of its rarest id, class or type, or all. */
  candidates(compound: Compound, budget: WorkBudget): readonly number[] | undefined {
    const { ids, classes, tag } = compound;
    let best: readonly number[] | undefined = tag === undefined ? undefined : (this.byTag.get(tag) ?? none);
    budget.charge((ids?.length ?? 0) + (classes?.length ?? 0) + 1);
    if (ids) for (const id of ids) best = rarer(best, this.byId.get(id));
    if (classes) for (const name of classes) best = rarer(best, this.byClass.get(name));
    return best;
  }

  /** Values of an attribute of element `e`: without a namespace, or in any namespace. */
  private attributeValues(e: number, name: string, anyNamespace: boolean, budget: WorkBudget): readonly string[] {
    let map = this.attributeMaps[e];
    if (!map) {
      map = new Map();
      const attributes = this.elements[e].attributes;
      budget.charge(attributes.length);
      for (let k = 0; k < attributes.length; k += 1) {
        const attribute = attributes[k];
        const key = (attribute.namespaceURI === null ? ' ' : '*') + attribute.localName;
        index(map, key, attribute.value);
      }
      this.attributeMaps[e] = map;
    }
    const plain = map.get(` ${name}`) ?? [];
    return anyNamespace ? [...plain, ...(map.get(`*${name}`) ?? [])] : plain;
  }

  /** Whether element `e` matches the compound by itself. */
  matchesCompound(compound: Compound, e: number, budget: WorkBudget): boolean {
    budget.charge(1);
    if (compound.tag !== undefined) {
      budget.charge(lengthCost(compound.tag));
      if (this.names[e] !== compound.tag) return false;
    }
    for (const id of compound.ids ?? none) {
      budget.charge(lengthCost(id));
      if (this.ids[e] !== id) return false;
    }
    const classes = this.classes[e];
    for (const name of compound.classes ?? none) {
      budget.charge(lengthCost(name));
      if (!classes?.has(name)) return false;
    }
    for (const test of compound.attributes ?? none) {
      budget.charge(1);
      const values = this.attributeValues(e, test.name, test.anyNamespace, budget);
      if (!values.some((value) => attributeMatches(test, value, budget))) return false;
    }
    for (const pseudo of compound.structural ?? none) {
      budget.charge(1);
      const bits = structuralBits[pseudo];
      if ((this.flags[e] & bits) !== bits) return false;
    }
    return true;
  }
}

/**
 * Matches selectors against the elements of one table on one budget. The answers of each level of
 * a selector are kept while it is matched, so an element is tested at most once per compound and
 * the walks up the ancestors and back over the siblings end where an earlier walk did.
 */
export class SelectorMatcher {
  /** Per level: 0 not yet known, 1 matches, 2 does not. */
  private readonly matched: Uint8Array[] = [];
  /** Per level: whether the element or one before it along the level's combinator matches. */
  private readonly reached: Uint8Array[] = [];
  /** The entries set while one selector is matched, cleared after it. */
  private readonly touchedLists: Uint8Array[] = [];
  private readonly touchedAt: number[] = [];

  constructor(
    readonly table: ElementTable,
    readonly budget: WorkBudget,
  ) {}

  /** Positions, in document order, of the elements the selector matches. */
  match(selector: Selector): readonly number[] {
    const last = selector.compounds.length - 1;
    let found: number[] | undefined;
    try {
      const candidates = this.table.candidates(selector.compounds[last], this.budget);
      const count = candidates ? candidates.length : this.table.size;
      for (let k = 0; k < count; k += 1) {
        const e = candidates ? candidates[k] : k;
        if (this.at(selector, last, e)) (found ??= []).push(e);
      }
    } finally {
      if (this.touchedAt.length > 0) {
        this.touchedLists.forEach((list, k) => (list[this.touchedAt[k]] = 0));
        this.touchedLists.length = 0;
        this.touchedAt.length = 0;
      }
    }
    return found ?? none;
  }

  private memo(lists: Uint8Array[], level: number): Uint8Array {
    let list = lists[level];
    if (!list) {
      this.budget.charge(1 + (this.table.size >> 6));
      list = lists[level] = new Uint8Array(this.table.size);
    }
    return list;
  }

  private remember(list: Uint8Array, at: number, yes: boolean): void {
    list[at] = yes ? 1 : 2;
    this.touchedLists.push(list);
    this.touchedAt.push(at);
  }

  /** Whether element `e` matches compound `level` and, through the combinators, every one before it. */
  private at(selector: Selector, level: number, e: number): boolean {
    const memo = level < selector.compounds.length - 1 ? this.memo(this.matched, level) : undefined;
    if (memo && memo[e] !== 0) return memo[e] === 1;
    let yes = this.table.matchesCompound(selector.compounds[level], e, this.budget);
    if (yes && level > 0) {
      const combinator = selector.combinators[level - 1];
      const links = combinator === ' ' || combinator === '>' ? this.table.parents : this.table.previous;
      const next = links[e];
      yes = combinator === '>' || combinator === '+' ? next >= 0 && this.at(selector, level - 1, next) : this.reach(selector, level - 1, next, links);
    }
    if (memo) this.remember(memo, e, yes);
    return yes;
  }

  /** Whether `start` or one of the elements after it along `links` matches compound `level`. */
  private reach(selector: Selector, level: number, start: number, links: readonly number[]): boolean {
    const memo = this.memo(this.reached, level);
    const path: number[] = [];
    let yes = false;
    for (let e = start; e >= 0; e = links[e]) {
      this.budget.charge(1);
      if (memo[e] !== 0) {
        yes = memo[e] === 1;
        break;
      }
      path.push(e);
      if (this.at(selector, level, e)) {
        yes = true;
        break;
      }
    }
    for (const e of path) this.remember(memo, e, yes);
    return yes;
  }
}

const none: readonly never[] = [];

/** The shorter of two lists of candidates, a missing list being none at all. */
const rarer = (best: readonly number[] | undefined, list: readonly number[] | undefined) =>
  best && best.length <= (list ?? none).length ? best : (list ?? none);

function index<T>(map: Map<string, T[]>, key: string, value: T): void {
  const list = map.get(key);
  if (list) list.push(value);
  else map.set(key, [value]);
}

/** Work of comparing a name: one unit, and one more for every 64 characters. */
const lengthCost = (text: string) => 1 + (text.length >> 6);
/** Work of searching an attribute value: one unit for every 8 characters. */
const scanCost = (text: string) => 1 + (text.length >> 3);

function attributeMatches(test: AttributeTest, actual: string, budget: WorkBudget): boolean {
  if (test.operator === '') return true;
  budget.charge(scanCost(actual) + scanCost(test.value));
  const value = test.caseless ? actual.toLowerCase() : actual;
  const wanted = test.caseless ? test.value.toLowerCase() : test.value;
  switch (test.operator) {
    case '=':
      return value === wanted;
    case '~=':
      if (wanted === '' || [...wanted].some(isCssSpace)) return false;
      return value.split(/[ \t\n\r\f]+/).includes(wanted);
    case '|=':
      return value === wanted || value.startsWith(`${wanted}-`);
    case '^=':
      return wanted !== '' && value.startsWith(wanted);
    case '$=':
      return wanted !== '' && value.endsWith(wanted);
    case '*=':
      return wanted !== '' && value.includes(wanted);
  }
}

/** Bits of the structural pseudo-classes; "only" ones are both of their pair. */
const structuralBits: Record<Structural, number> = {
  root: 1,
  'first-child': 2,
  'last-child': 4,
  'only-child': 6,
  'first-of-type': 8,
  'last-of-type': 16,
  'only-of-type': 24,
  empty: 32,
};
/** The root has no siblings: it is the first, last and only of its kind. */
const rootFlags = structuralBits.root | structuralBits['only-child'] | structuralBits['only-of-type'];

const typeOf = (element: Element) => `${element.namespaceURI ?? ''} ${element.localName}`;

/** Whether an element has no children that are elements or text, as `:empty` asks. */
function isEmpty(element: Element): boolean {
  for (let node = element.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === 1 || node.nodeType === 3 || node.nodeType === 4) return false;
  }
  return true;
}
