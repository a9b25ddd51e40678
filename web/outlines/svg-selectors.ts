// CSS selectors over an SVG document, read by the logo reader itself as a browser reads them: one
// invalid selector drops the whole list, names may hold CSS escapes, and specificity counts ids,
// classes and types apart, each up to 255 as the web engines count them. Selectors that never
// match in a picture (pseudo-elements, pseudo-classes of pointer, focus, links or forms) and the
// functional pseudo-classes (`:not`, `:is`, `:has`, …), which drawing programs do not write, are
// valid but left out. svg-selector-matching.ts matches what is read here.

import { SelectorWorkExceeded } from './svg-selector-matching';
import { isCssSpace } from './svg-style-sheets';

export type Combinator = ' ' | '>' | '+' | '~';

export type Structural = 'root' | 'first-child' | 'last-child' | 'only-child' | 'first-of-type' | 'last-of-type' | 'only-of-type' | 'empty';

export interface AttributeTest {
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
 * selector that is not one, which drops the rule. `namespaces` are the prefixes the sheet declares;
 * `keep` may leave out selectors early (those that can match no element of the document), so that
 * a long list does not hold them all. A selector of more than `maxCompounds` compounds throws
 * `SelectorWorkExceeded`.
 */
export function readSelectorList(
  text: string,
  namespaces: ReadonlySet<string> = new Set(),
  keep: (selector: Selector) => boolean = () => true,
): Selector[] | 'invalid' {
  const reader = new SelectorReader(text, namespaces);
  const selectors: Selector[] = [];
  try {
    for (;;) {
      const selector = reader.selector();
      if (selector && keep(selector)) selectors.push(selector);
      if (reader.i >= text.length) return selectors;
      reader.i += 1;
    }
  } catch (error) {
    if (error instanceof Invalid) return 'invalid';
    throw error;
  }
}

