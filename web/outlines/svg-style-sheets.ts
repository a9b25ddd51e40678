// The text of CSS as the logo reader needs it: style attributes and the rules of style sheets, read
// in one pass each, and which style elements a browser uses at all. What the rules
// select is read in svg-selectors.ts; what their declarations mean in svg-painting.ts.

export interface Declaration {
  /** Property name, lower case. */
  name: string;
  /** Value in lower case with single spaces, `!important` taken off. */
  value: string;
  important: boolean;
}

export interface StyleRule {
  /** The selector list as written, comments taken out. */
  selectors: string;
  declarations: Declaration[];
}

export interface StyleSheet {
  rules: StyleRule[];
  /** Namespace prefixes the sheet declares; a selector may name only these. */
  namespaces: Set<string>;
}

export const isCssSpace = (c: string | undefined) => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';

/** Where the string that opens at `start` ends (after its closing quote, or at the end). */
export function stringEnd(text: string, start: number): number {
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
    else if (c === '\\') i += 2;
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
    if (c === '\\') {
      i += 2;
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
export function normalized(value: string): string {
  const text = value.trim().toLowerCase();
  return /[\t\n\r\f]|  /.test(text) ? text.replace(/[ \t\n\r\f]+/g, ' ') : text;
}

/** The declarations of a style attribute or of a rule's block. */
export function readDeclarations(text: string): Declaration[] {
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
    const c = text.charCodeAt(i);
    if (c === 0x22 || c === 0x27) {
      i = stringEnd(text, i);
      continue;
    }
    if (c === 0x5c) i += 1;
    else if (c === 0x7b) depth += 1;
    else if (c === 0x7d && --depth === 0) return i + 1;
    i += 1;
  }
  return text.length;
}

/** The prefix an `@namespace` rule declares ("" for the default namespace), from the text after its name. */
function namespacePrefix(prelude: string): string {
  const words = prelude.trim().split(/[\s]+/);
  const first = words[0] ?? '';
  return words.length > 1 && !first.startsWith('"') && !first.startsWith("'") && !first.toLowerCase().startsWith('url(') ? first : '';
}

/** Where the prelude that starts at `from` ends: at its block, or for an at-rule also at a semicolon. */
function preludeEnd(text: string, from: number, atRule: boolean): number {
  let i = from;
  while (i < text.length) {
    const c = text.charCodeAt(i);
    if (c === 0x7b || (atRule && c === 0x3b)) return i;
    i = c === 0x22 || c === 0x27 ? stringEnd(text, i) : c === 0x5c ? i + 2 : i + 1;
  }
  return text.length;
}

/**
 * The style rules of a style sheet in order that declare one of the `wanted` properties (names in
 * lower case): the blocks of the others are passed over unread, as rules that set nothing the
 * reader needs. Other at-rules are passed over with their blocks: media queries, layers and
 * imports do not hold the layers of a logo. `@namespace` rules, which must come before every style
 * rule, declare the prefixes selectors may use.
 */
export function readStyleSheet(source: string, wanted: readonly string[]): StyleSheet {
  const text = withoutComments(source);
  // Property names in any letter case; the letters of ASCII alone change, so positions hold.
  const lower = text.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
  const mentioned = wanted.map(() => -1);
  /** Whether one of the wanted names appears between `from` and `to`. */
  const mentions = (from: number, to: number) =>
    wanted.some((name, k) => {
      if (mentioned[k] < from) mentioned[k] = lower.indexOf(name, from) >>> 0;
      return mentioned[k] < to;
    });
  const sheet: StyleSheet = { rules: [], namespaces: new Set() };
  let seenRule = false;
  let i = 0;
  while (i < text.length) {
    while (i < text.length && isCssSpace(text[i])) i += 1;
    if (text.startsWith('<!--', i)) {
      i += 4;
      continue;
    }
    if (text.startsWith('-->', i)) {
      i += 3;
      continue;
    }
    if (i >= text.length) break;
    const atRule = text[i] === '@';
    const j = preludeEnd(text, i, atRule);
    if (j >= text.length) break;
    if (text[j] === ';') {
      if (lower.startsWith('@namespace', i) && !seenRule) sheet.namespaces.add(namespacePrefix(text.slice(i + 10, j)));
      i = j + 1;
      continue;
    }
    const end = blockEnd(text, j);
    if (!atRule) {
      seenRule = true;
      if (mentions(j, end)) sheet.rules.push({ selectors: text.slice(i, j), declarations: readDeclarations(text.slice(j + 1, end - 1)) });
    }
    i = end;
  }
  return sheet;
}

const otherMediaTypes = new Set(['print', 'speech', 'tv', 'projection', 'handheld', 'braille', 'embossed', 'aural', 'tty']);

/**
 * Whether one media query holds for a picture on a screen. Only media types are told apart; a query
 * that tests media features is taken as false, as rules in media blocks are passed over.
 */
function mediaQueryHolds(query: string): boolean {
  const words = normalized(query).split(' ');
  if (words.length === 1 && words[0] === '') return true;
  let negated = false;
  if (words[0] === 'only' || words[0] === 'not') negated = words.shift() === 'not';
  if (words.length !== 1) return false;
  const [type] = words;
  if (type === 'all' || type === 'screen') return !negated;
  return negated && otherMediaTypes.has(type);
}

/**
 * Whether a browser applies the style sheet of a `style` element: one of CSS (no type, an empty one
 * or "text/css" in any letter case), for media that include the screen.
 */
export function styleSheetApplies(style: Element): boolean {
  const type = style.getAttribute('type');
  if (type !== null && type !== '' && type.toLowerCase() !== 'text/css') return false;
  const media = style.getAttribute('media');
  return media === null || splitTopLevel(media, ',').some(mediaQueryHolds);
}
