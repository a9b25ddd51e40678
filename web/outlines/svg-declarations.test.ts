import { describe, expect, it } from 'vitest';
import { readSvgDeclarations } from './svg-declarations';

const root = '<svg xmlns="http://www.w3.org/2000/svg"><rect width="1" height="1"/></svg>';
const withSubset = (subset: string, body = root) => `<?xml version="1.0"?>\n<!DOCTYPE svg [${subset}]>\n${body}`;
const limits = { characters: 10_000, references: 1_000 };
const limit = limits.characters;
const verdict = (text: string) => readSvgDeclarations(text, limits).kind;

describe('readSvgDeclarations', () => {
  it.each([
    ['no declaration at all', root],
    ['an XML declaration, a comment and a style sheet instruction', `<?xml version="1.0" encoding="UTF-8"?><!-- a <!DOCTYPE in a comment --><?xml-stylesheet href="a.css"?>${root}`],
    ['a byte order mark', `\uFEFF${root}`],
    ['the usual public identifier', `<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">${root}`],
    ['a system identifier and an empty subset', `<!DOCTYPE svg SYSTEM 'svg.dtd' [ ]>${root}`],
    [
      'namespaces held in literal entities, as drawing programs write them',
      `<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
	<!ENTITY ns_svg "http://www.w3.org/2000/svg">
	<!ENTITY ns_xlink 'http://www.w3.org/1999/xlink'>
	<!ENTITY st0 "fill:#000;&#x20;stroke:none">
]><svg xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;"><rect style="&st0;" width="1" height="1"/></svg>`,
    ],
    ['element, attribute list and notation declarations', withSubset('<!ELEMENT svg ANY><!ATTLIST svg version CDATA "1.1" x CDATA #IMPLIED><!NOTATION png SYSTEM "image/png"><?pi x?><!-- note -->')],
    ['an unused parameter entity with a literal value', withSubset('<!ENTITY % unused "CDATA">')],
    ['a character reference in an attribute default', withSubset('<!ATTLIST rect class CDATA "a&#38;b">')],
  ])('accepts %s', (_, text) => {
    expect(readSvgDeclarations(text, limits)).toMatchObject({ kind: 'plain' });
  });

  it.each([
    ['an entity that refers to another', withSubset('<!ENTITY a "x"><!ENTITY b "&a;&a;">')],
    ['the nine-level doubling chain', withSubset(Array.from({ length: 9 }, (_, i) => `<!ENTITY l${i + 1} "${`&l${i};`.repeat(10)}">`).join('') + '<!ENTITY l0 "lol">', `<svg>&l9;</svg>`)],
    ['an entity that refers to itself', withSubset('<!ENTITY a "&a;">')],
    ['a character reference that builds a reference', withSubset('<!ENTITY a "&#38;b;"><!ENTITY b "x">')],
    ['a hexadecimal character reference to a percent sign', withSubset('<!ENTITY a "&#x25;b;">')],
    ['an external general entity', withSubset('<!ENTITY a SYSTEM "file:///etc/passwd">')],
    ['an external public entity', withSubset('<!ENTITY a PUBLIC "-//x//y" "http://example.com/a">')],
    ['an external parameter entity', withSubset('<!ENTITY % a SYSTEM "http://example.com/a.dtd">')],
    ['a parameter entity that expands', withSubset('<!ENTITY % a "<!ENTITY b \'c\'>"> %a;')],
    ['a parameter entity in an entity value', withSubset('<!ENTITY % a "x"><!ENTITY b "%a;">')],
    ['a parameter entity inside a declaration', withSubset('<!ENTITY % t "CDATA"><!ATTLIST svg a %t; #IMPLIED>')],
    ['an attribute default that refers to an entity', withSubset('<!ENTITY a "x"><!ATTLIST rect class CDATA "&a;">')],
    ['an entity that holds markup', withSubset('<!ENTITY a "<g><!-- x --></g>">')],
    ['a character reference that builds markup', withSubset('<!ENTITY a "&#60;g/>">')],
    ['an entity that holds a style rule', withSubset('<!ENTITY r ".a{display:none}">')],
    ['a character reference that opens a block', withSubset('<!ENTITY r ".a&#x7B;display:none}">')],
  ])('refuses %s as too complex', (_, text) => {
    expect(verdict(text)).toBe('too-complex');
  });

  it.each([
    ['an unterminated comment before the declaration', `<!-- <!DOCTYPE svg [<!ENTITY a "&b;">]>${root}`],
    ['an unclosed subset', `<!DOCTYPE svg [<!ENTITY a "x">${root}`],
    ['text before the root element', `hello ${root}`],
    ['a second declaration', `<!DOCTYPE svg><!DOCTYPE svg [<!ENTITY a "x">]>${root}`],
    ['an entity value without quotes', withSubset('<!ENTITY a x>')],
    ['no root element at all', '<!DOCTYPE svg [<!ENTITY a "x">]>'],
    ['an unknown declaration in the subset', withSubset('<!FOO bar>')],
  ])('refuses %s as malformed', (_, text) => {
    expect(verdict(text)).toBe('malformed');
  });

  describe('the expanded length', () => {
    const entity = 'x'.repeat(100);
    const referenced = (count: number) => withSubset(`<!ENTITY big "${entity}">`, `<svg>${'&big;'.repeat(count)}</svg>`);

    it('counts every reference of a literal entity in place of its name', () => {
      const text = referenced(10);
      expect(readSvgDeclarations(text, limits)).toEqual({ kind: 'plain', expandedLength: text.length + 10 * (100 - 5) });
    });

    it('counts character references in a value as the characters they stand for', () => {
      const text = withSubset('<!ENTITY e "a&#x1F600;&#65;">', '<svg a="&e;"/>');
      // "a", a surrogate pair and "A" replace the three characters of "&e;".
      expect(readSvgDeclarations(text, limits)).toEqual({ kind: 'plain', expandedLength: text.length + 4 - 3 });
    });

    it('counts attribute defaults once per element that receives them', () => {
      const text = withSubset('<!ATTLIST g d CDATA "0123456789">', '<svg><g/><g></g><gg/></svg>');
      expect(readSvgDeclarations(text, limits)).toEqual({ kind: 'plain', expandedLength: text.length + 2 * 10 });
    });

    it('refuses more references to declared entities than the limit, however short they are', () => {
      const text = (count: number) => withSubset('<!ENTITY e "x">', `<svg><title>${'&e;&amp;'.repeat(count)}</title></svg>`);
      expect(verdict(text(limits.references))).toBe('plain');
      expect(verdict(text(limits.references + 1))).toBe('too-complex');
    });

    it('refuses a set of entities that grows beyond the limit, however short the file', () => {
      const under = Math.floor(limit / 100) - 10;
      expect(verdict(referenced(under))).toBe('plain');
      expect(verdict(referenced(under + 20))).toBe('too-complex');
      expect(referenced(under + 20).length).toBeLessThan(limit / 2);
    });

    it('refuses attribute defaults that many elements multiply beyond the limit', () => {
      const text = withSubset(`<!ATTLIST path d CDATA "M0 0H1V1Z ${'L1 1'.repeat(200)}">`, `<svg>${'<path/>'.repeat(20)}</svg>`);
      expect(text.length).toBeLessThan(limit / 5);
      expect(verdict(text)).toBe('too-complex');
    });
  });
});
