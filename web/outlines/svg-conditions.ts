// Conditional processing as web engines do it: an element whose `systemLanguage` or
// `requiredExtensions` test fails is not rendered, wherever it stands, and a `switch` renders only
// its first child element of SVG that passes its tests. Drawing programs write both: a `switch`
// with a private extension first and a plain group after it, or layers per language.

const svgNamespace = 'http://www.w3.org/2000/svg';

/** Extensions the engines support: content in these namespaces inside a `foreignObject`. */
const supportedExtensions = new Set(['http://www.w3.org/1999/xhtml', 'http://www.w3.org/1998/Math/MathML']);

/** Elements that carry conditional attributes; on any other element they mean nothing. */
const conditional = new Set([
  'a', 'circle', 'ellipse', 'foreignObject', 'g', 'image', 'line', 'path', 'polygon', 'polyline', 'rect', 'svg',
  'switch', 'text', 'textPath', 'tspan', 'use', 'defs', 'mask', 'pattern', 'symbol',
  'animate', 'animateMotion', 'animateTransform', 'set', 'discard',
]);

/** Elements of SVG, also in a file that forgot its namespace, which the loader reads all the same. */
export const isSvgElement = (element: Element) => element.namespaceURI === svgNamespace || element.namespaceURI === null;


/** The primary language of the reader's user, for `systemLanguage` tests. */
function userLanguage(): string {
  const language = typeof navigator === 'undefined' ? '' : navigator.language;
  return (language || 'en').split('-')[0].toLowerCase();
}

/**
 * Whether the element's own tests pass: a language list passes when one of its entries has the
 * user's primary language, an extension list when it is not empty and names only supported ones.
 */
export function conditionsPass(element: Element): boolean {
  if (!isSvgElement(element) || !conditional.has(element.localName)) return true;
  const languages = element.getAttribute('systemLanguage');
  if (languages !== null) {
    const language = userLanguage();
    if (!languages.split(',').some((tag) => tag.trim().split('-')[0].toLowerCase() === language)) return false;
  }
  const extensions = element.getAttribute('requiredExtensions');
  if (extensions !== null) {
    const names = extensions.split(/[ \t\n\r\f]+/).filter((name) => name !== '');
    if (names.length === 0 || !names.every((name) => supportedExtensions.has(name))) return false;
  }
  return true;
}

/**
 * The one child a `switch` renders: its first child element of SVG whose tests pass, of whatever
 * kind. A `title` or `desc` before the drawing is chosen and renders nothing, as in the engines.
 */
export function switchChoice(element: Element): Element | null {
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) {
    if (isSvgElement(child) && conditionsPass(child)) return child;
  }
  return null;
}
