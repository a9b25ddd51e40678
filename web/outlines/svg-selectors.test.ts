import { describe, expect, it } from 'vitest';
import { readSelectorList } from './svg-selectors';

// Verdicts as Chromium gives them for a rule `rect, <selector> { display: none }`.
describe('readSelectorList', () => {
  it.each([
    ':foo', '::foo', ':foo(x)', '.5x', '.-', '.-5', '#5', 'a|b', 'g > > g', 'g!', '[x=]', '[x', '[x="a" q]', 'g || g',
    'g*', '*g', '', ':-webkit-foo', ':playing', '::before.a', '::before g', '[xlink|href]', '"a"',
  ])('drops the rule of "rect, %s"', (selector) => {
    expect(readSelectorList(`rect, ${selector}`)).toBe('invalid');
  });

  it.each([
    ['::before', 1], ['::-webkit-foo', 1], [':hover', 1], [':HOVER', 1], [':focus-visible', 1], [':not(g)', 1],
    [':is(g)', 1], ['*|g', 2], ['#--', 2], ['* *', 2], [':root', 2], [':scope rect', 2], ['g:first-child', 2],
    [':defined', 2], ['[x="a" i]', 2], ['[*|href]', 2], ['.é', 2], ['.\\31 23', 2], ['::before:hover', 1],
  ])('keeps the rule of "rect, %s", with %i selectors a picture can match', (selector, count) => {
    const list = readSelectorList(`rect, ${selector}`);
    expect(list === 'invalid' ? list : list.length).toBe(count);
  });

  it.each([
    ['.\\31 23', '123'],
    ['.a\\.b', 'a.b'],
    ['.\\000061b', 'ab'],
    ['.\\61 b', 'ab'],
    ['.a\\ b', 'a b'],
    ['.\\0', '\uFFFD'],
    ['.\\d800', '\uFFFD'],
    ['.\\1F600', '\u{1F600}'],
  ])('reads the escapes of %s as the class "%s"', (selector, name) => {
    expect(readSelectorList(selector)).toMatchObject([{ compounds: [{ classes: [name] }] }]);
  });

  it.each([
    ['rect', 1],
    ['.a', 256],
    ['#a', 65536],
    ['g > rect.a:first-child[x]', 3 * 256 + 2],
    [`${'.a'.repeat(300)}`, 255 * 256],
    [`${'#a'.repeat(300)}.b`, 255 * 65536 + 256],
    [`${'g '.repeat(300)}rect`, 'refused'],
  ])('gives %s the specificity %s', (selector, specificity) => {
    if (specificity === 'refused') {
      expect(() => readSelectorList(selector)).toThrow();
      return;
    }
    const list = readSelectorList(selector);
    expect(list === 'invalid' ? list : list[0].specificity).toBe(specificity);
  });
});
