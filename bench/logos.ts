/**
 * The style cascade of SVG logos: how long the reader takes to work out what a browser paints of
 * a drawing with a class per colour over thousands of paths, and to refuse style sheets built to
 * hold the page (compounds of thousands of classes over thousands of groups, substring rules over
 * long attribute values), each as a ratio of the drawing. Documents are parsed once by jsdom
 * outside the timing; the cascade is the reader's own code, the same in the page.
 */
import { createRequire } from 'node:module';
import { svgLimits } from '../web/outlines/logo-outlines';
import { readSvgPaint } from '../web/outlines/svg-painting';
import { registerBench } from './harness';

// jsdom comes without type declarations; only its constructor and document are used.
const { JSDOM } = createRequire(import.meta.url)('jsdom') as {
  JSDOM: new (markup: string, options: { contentType: string }) => { window: { document: Document } };
};

const open = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">';
const mark = '<rect x="10" y="10" width="20" height="10"/>';
const times = (count: number, item: (i: number) => string) => Array.from({ length: count }, (_, i) => item(i)).join('');

const documents: [string, string, boolean][] = [
  [
    'drawing, 2,000 classes on 9,000 paths',
    `${open}<style>${times(2000, (i) => `.st${i}{fill:#${(i * 4099).toString(16).padStart(6, '0').slice(-6)};fill-rule:evenodd}`)}.st7{display:none}</style>` +
      `${times(9000, (i) => `<path class="st${i % 2000}" d="M${i % 100} ${(i * 7) % 100}h1v1h-1z"/>`)}</svg>`,
    true,
  ],
  [
    'refused, 100 × 10,000-class compounds',
    `${open}<style>${`${'.c'.repeat(10_000)}{display:none}`.repeat(100)}</style><defs>${'<g class="c"/>'.repeat(19_990)}</defs>${mark}</svg>`,
    false,
  ],
  [
    'refused, 20,000 substring rules',
    `${open}<style>${'[data-x*="ab"]{display:none}'.repeat(20_000)}</style>${`<g data-x="${'a'.repeat(250_000)}"/>`.repeat(4)}${mark}</svg>`,
    false,
  ],
];

registerBench({
  name: 'logo styles',
  async run(bench) {
    const [reference] = documents[0];
    for (const [label, markup, accepted] of documents) {
      const document = new JSDOM(markup, { contentType: 'image/svg+xml' }).window.document as unknown as XMLDocument;
      let answered = false;
      await bench.time(`cascade ${label}`, () => void (answered = readSvgPaint(document, svgLimits.styleWork) !== undefined), 5);
      if (answered !== accepted) bench.note(`${label}: ${answered ? 'accepted' : 'refused'}, which it should not be`);
      if (label !== reference) bench.compare(`cascade ${label}`, `cascade ${reference}`);
    }
  },
});
