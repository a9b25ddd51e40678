// The document type declaration of an SVG, read before the XML parser sees the text. Some web
// engines expand entities without any bound, so a file of a few hundred bytes whose entities refer
// to each other can hold the page for minutes. This reader accepts only what drawing programs write
// there (entities with literal values, attribute lists, comments) and works out how long the text
// becomes once every entity reference and attribute default is put in place, and how many
// references the parser would have to replace.

/** What the prolog of a text holds, as far as the logo reader is concerned. */
export type DeclarationVerdict =
  /** Nothing that can grow: `expandedLength` is the length of the text with every entity reference and attribute default in place. */
  | { kind: 'plain'; expandedLength: number }
  /** Declarations that expand without a bound that can be read from the text, or beyond the limits. */
  | { kind: 'too-complex'; reason: string }
  /** A prolog no XML parser reads. */
  | { kind: 'malformed'; reason: string };

export interface DeclarationLimits {
  /** Characters of the text with every reference and default in place. */
  characters: number;
  /** References to declared entities. */
  references: number;
}

class Refusal extends Error {
  constructor(
    readonly kind: 'too-complex' | 'malformed',
    reason: string,
  ) {
    super(reason);
  }
}

const tooComplex = (reason: string) => new Refusal('too-complex', reason);
const malformed = (reason: string) => new Refusal('malformed', reason);

const isSpace = (c: string | undefined) => c === ' ' || c === '\t' || c === '\n' || c === '\r';
const nameStart = /[:A-Z_a-z\u00C0-\uFFFF]/;
const namePattern = /[:A-Z_a-z\u00C0-\uFFFF][:A-Z_a-z\u00C0-\uFFFF\-.0-9\u00B7]*/y;
/** Entity and character references in text or attribute values after the declaration. */
const referencePattern = /&([^\s&;<>"'#]+);/g;
/** Start tags after the declaration; their names find the attribute defaults they receive. */
const startTagPattern = /<([^\s/>!?<]+)/g;

/** Reads a text left to right; every method throws a refusal on input it cannot take. */
class Scanner {
  position = 0;
  constructor(readonly text: string) {}

  at(literal: string): boolean {
    return this.text.startsWith(literal, this.position);
  }

  take(literal: string): boolean {
    if (!this.at(literal)) return false;
    this.position += literal.length;
    return true;
  }

  skipSpace(): boolean {
    const start = this.position;
    while (isSpace(this.text[this.position])) this.position += 1;
    return this.position > start;
  }

  requireSpace(what: string): void {
    if (!this.skipSpace()) throw malformed(`no space ${what}`);
  }

  /** Moves past the next occurrence of `end`. */
  skipPast(end: string, what: string): void {
    const found = this.text.indexOf(end, this.position);
    if (found < 0) throw malformed(`unterminated ${what}`);
    this.position = found + end.length;
  }

  name(what: string): string {
    namePattern.lastIndex = this.position;
    const match = namePattern.exec(this.text);
    if (!match) throw malformed(`no name for ${what}`);
    this.position += match[0].length;
    return match[0];
  }

  /** A quoted literal; returns its content. */
  quoted(what: string): string {
    const quote = this.text[this.position];
    if (quote !== '"' && quote !== "'") throw malformed(`no quoted ${what}`);
    const end = this.text.indexOf(quote, this.position + 1);
    if (end < 0) throw malformed(`unterminated ${what}`);
    const content = this.text.slice(this.position + 1, end);
    this.position = end + 1;
    return content;
  }
}

/**
 * The length of an entity's replacement text. Character references are replaced when the entity is
 * declared, so one that yields "&" or "%" would make a reference out of the value: refused, as is any
 * entity or parameter entity reference. Markup is refused too: some engines take time that grows
 * with the square of the elements and comments that references bring in; and so are the braces of
 * style rules, whose number is bounded before the text is parsed.
 */
function replacementLength(value: string, entity: string): number {
  let length = value.length;
  for (let i = value.search(/[%<&{]/); i >= 0 && i < value.length; i += 1) {
    const c = value[i];
    if (c === '%') throw tooComplex(`the value of ${entity} refers to a parameter entity`);
    if (c === '<') throw tooComplex(`the value of ${entity} holds markup`);
    if (c === '{') throw tooComplex(`the value of ${entity} opens a block`);
    if (c !== '&') continue;
    const match = /^&#(?:x([0-9A-Fa-f]{1,6})|([0-9]{1,7}));/.exec(value.slice(i, i + 12));
    if (!match) throw tooComplex(`the value of ${entity} refers to another entity`);
    const code = match[1] !== undefined ? parseInt(match[1], 16) : parseInt(match[2], 10);
    if (code === 0x26 || code === 0x25) throw tooComplex(`the value of ${entity} builds a reference`);
    if (code === 0x3c) throw tooComplex(`the value of ${entity} builds markup`);
    if (code === 0x7b) throw tooComplex(`the value of ${entity} builds a block`);
    if (code > 0x10ffff) throw malformed(`a character reference out of range in ${entity}`);
    length -= match[0].length - (code > 0xffff ? 2 : 1);
    i += match[0].length - 1;
  }
  return length;
}

/** A literal of an attribute default or a notation; defaults that refer to entities are refused. */
function checkAttributeLiteral(value: string, declaration: string): void {
  for (const match of value.matchAll(/&(#?)/g)) {
    if (match[1] !== '#') throw tooComplex(`a default in ${declaration} refers to an entity`);
  }
}

interface Subset {
  /** Replacement length of every general entity; the first declaration of a name holds. */
  entities: Map<string, number>;
  /** Characters of attribute defaults per element name. */
  defaults: Map<string, number>;
}

function readEntityDeclaration(scanner: Scanner, subset: Subset): void {
  scanner.requireSpace('after <!ENTITY');
  const parameter = scanner.take('%');
  if (parameter) scanner.requireSpace('after %');
  const name = scanner.name('an entity');
  const entity = (parameter ? '%' : '&') + name;
  scanner.requireSpace(`after ${entity}`);
  if (scanner.at('SYSTEM') || scanner.at('PUBLIC')) throw tooComplex(`${entity} is an external entity`);
  const length = replacementLength(scanner.quoted(`value of ${entity}`), entity);
  scanner.skipSpace();
  if (!scanner.take('>')) throw malformed(`${entity} is not closed`);
  // A parameter entity can only act through a reference, and references are refused.
  if (!parameter && !subset.entities.has(name)) subset.entities.set(name, length);
}

/** An element, attribute list or notation declaration: literals and names up to its closing ">". */
function readOtherDeclaration(scanner: Scanner, subset: Subset, keyword: string): void {
  const declaration = `<!${keyword}`;
  scanner.requireSpace(`after ${declaration}`);
  const element = scanner.name(declaration);
  for (;;) {
    const c = scanner.text[scanner.position];
    if (c === undefined) throw malformed(`unterminated ${declaration}`);
    if (c === '>') {
      scanner.position += 1;
      return;
    }
    if (c === '%') throw tooComplex(`${declaration} ${element} refers to a parameter entity`);
    if (c === '"' || c === "'") {
      const value = scanner.quoted(`literal in ${declaration}`);
      if (keyword === 'ATTLIST') {
        checkAttributeLiteral(value, `${declaration} ${element}`);
        subset.defaults.set(element, (subset.defaults.get(element) ?? 0) + value.length);
      }
      continue;
    }
    if (c === '<') throw malformed(`${declaration} ${element} is not closed`);
    scanner.position += 1;
  }
}

function readInternalSubset(scanner: Scanner): Subset {
  const subset: Subset = { entities: new Map(), defaults: new Map() };
  for (;;) {
    scanner.skipSpace();
    if (scanner.take(']')) return subset;
    if (scanner.at('%')) throw tooComplex('the declaration refers to a parameter entity');
    if (scanner.take('<!--')) scanner.skipPast('-->', 'comment');
    else if (scanner.take('<?')) scanner.skipPast('?>', 'processing instruction');
    else if (scanner.take('<!ENTITY')) readEntityDeclaration(scanner, subset);
    else {
      const keyword = ['ELEMENT', 'ATTLIST', 'NOTATION'].find((word) => scanner.take(`<!${word}`));
      if (!keyword) throw malformed(`unexpected text in the declaration at ${scanner.position}`);
      readOtherDeclaration(scanner, subset, keyword);
    }
  }
}

function skipExternalId(scanner: Scanner): void {
  if (scanner.take('SYSTEM')) {
    scanner.requireSpace('after SYSTEM');
    scanner.quoted('system literal');
  } else if (scanner.take('PUBLIC')) {
    scanner.requireSpace('after PUBLIC');
    scanner.quoted('public literal');
    // XML wants a system literal after the public one; without it the parser refuses the file.
    const before = scanner.position;
    if (scanner.skipSpace() && (scanner.at('"') || scanner.at("'"))) scanner.quoted('system literal');
    else scanner.position = before;
  }
}

/** Characters that attribute defaults add to the start tags of a text. */
function defaultsIn(text: string, defaults: Map<string, number>): number {
  let length = 0;
  if (defaults.size > 0) for (const match of text.matchAll(startTagPattern)) length += defaults.get(match[1]) ?? 0;
  return length;
}

/**
 * The length the text grows to once entity references and attribute defaults are in place, and the
 * number of references to declared entities. A replacement holds neither references nor markup, so
 * each reference adds its replacement once.
 */
function expansion(text: string, from: number, subset: Subset): { length: number; references: number } {
  const body = text.slice(from);
  let length = text.length + defaultsIn(body, subset.defaults);
  let references = 0;
  if (subset.entities.size === 0) return { length, references };
  const growth = new Map<string, number>();
  for (const [name, length] of subset.entities) growth.set(name, length - (name.length + 2));
  // Undeclared names are the parser's XML error; the predefined ones do not grow.
  for (const match of body.matchAll(referencePattern)) {
    const grows = growth.get(match[1]);
    if (grows === undefined) continue;
    length += grows;
    references += 1;
  }
  return { length, references };
}

/**
 * Reads the prolog of an XML text: the XML declaration, comments, processing instructions and the
 * document type declaration up to the root element. A prolog this reader cannot follow is an XML
 * error for every parser, so it is refused before a parser can act on anything in it.
 */
export function readSvgDeclarations(text: string, limits: DeclarationLimits): DeclarationVerdict {
  const scanner = new Scanner(text);
  try {
    scanner.take('\uFEFF');
    if (scanner.at('<?xml') && (isSpace(text[5 + scanner.position]) || text[5 + scanner.position] === '?')) {
      scanner.skipPast('?>', 'XML declaration');
    }
    let subset: Subset = { entities: new Map(), defaults: new Map() };
    let declared = false;
    for (;;) {
      scanner.skipSpace();
      if (scanner.take('<!--')) scanner.skipPast('-->', 'comment');
      else if (scanner.take('<?')) scanner.skipPast('?>', 'processing instruction');
      else if (scanner.take('<!DOCTYPE')) {
        if (declared) throw malformed('a second document type declaration');
        declared = true;
        scanner.requireSpace('after <!DOCTYPE');
        scanner.name('the document type');
        scanner.skipSpace();
        skipExternalId(scanner);
        scanner.skipSpace();
        if (scanner.take('[')) subset = readInternalSubset(scanner);
        scanner.skipSpace();
        if (!scanner.take('>')) throw malformed('the document type declaration is not closed');
      } else break;
    }
    if (!scanner.at('<') || !nameStart.test(text[scanner.position + 1] ?? '')) {
      throw malformed(`no root element at ${scanner.position}`);
    }
    const { length, references } = expansion(text, scanner.position, subset);
    if (length > limits.characters) return { kind: 'too-complex', reason: `the text expands to ${length} characters` };
    // Each reference to a declared entity costs some engines about a microsecond or two.
    if (references > limits.references) return { kind: 'too-complex', reason: `${references} entity references` };
    return { kind: 'plain', expandedLength: length };
  } catch (error) {
    if (error instanceof Refusal) return { kind: error.kind, reason: error.message };
    throw error;
  }
}
