// Selectors matched over an SVG document by the logo reader itself: the document's own matching
// takes time that grows with every class and attribute it compares, beyond any bound the reader
// could set, and a style sheet of a few megabytes can hold it for minutes.
//
// Matching starts from the elements that can match a selector's last compound, found through its
// id, a class or its type, and goes leftwards through the combinators, remembering each element's
// answer at each level, so a selector costs at most its compounds times the elements. Every test
// charges a work budget as it runs, attribute values by their length; past the budget the
// matching stops.

import type { AttributeTest, Compound, Selector, Structural } from './svg-selectors';
import { isCssSpace } from './svg-style-sheets';

/** The selector work ran past its budget. */
export class SelectorWorkExceeded extends Error {
  constructor() {
    super('the style rules take more work than a logo can');
  }
}

/**
 * Work counted as it is done. A unit is one test of a simple selector against one element, one
 * step of a walk up the ancestors or back over the siblings, 64 characters of a name compared or
 * 8 characters of an attribute value searched.
 */
export class WorkBudget {
  spent = 0;
  constructor(readonly limit: number) {}
  charge(units: number): void {
    this.spent += units;
    if (this.spent > this.limit) throw new SelectorWorkExceeded();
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

  /** Whether some element could match the selector's last compound by its id, classes and type. */
  mayMatch(selector: Selector): boolean {
    const candidates = this.table.candidates(selector.compounds[selector.compounds.length - 1], this.budget);
    return candidates === undefined || candidates.length > 0;
  }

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
