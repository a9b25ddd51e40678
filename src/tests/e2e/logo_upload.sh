#!/usr/bin/env bash
# Logo files through the markings panel's own file chooser in the real window, whose web engine
# expands entities without a bound of its own: a small SVG of nested entities is refused with the
# logo sentence while the page's timers keep running, and an SVG whose namespace and style are held
# in plain entities, as drawing programs write them, is prepared and named in the panel. A point
# list of one run of a megabyte of digits, and every other attribute the reader scans full of
# digits, are answered while the timers run; shapes the web view does not paint (hidden layers and
# guides) are left out, while a visible child of a hidden group is kept; style rules of more work
# than a logo takes are refused with the logo sentence.
# usage: logo_upload.sh <driver host>
source "$(dirname "$0")/lib.sh"
cat "$(dirname "$0")/page_waits.js" >"$E2E_ROOT/scenario.js"
cat >>"$E2E_ROOT/scenario.js" <<'JS'
const out = {};
(await waitFor('"Design new" button', () => button('Design new'))).click();
(await waitFor('Ping-pong card', () =>
  [...document.querySelectorAll('button')].find((b) => [...b.querySelectorAll('strong')].some((s) => text(s) === 'Ping-pong')))).click();
const markings = await waitFor('markings panel', () => document.querySelector('.marking-controls'));
(await waitFor('"Add logo" button', () => button('Add logo', markings))).click();
const input = await waitFor('logo file chooser', () => markings.querySelector('.logo-upload input[type=file]'));

// The page's own timer: the longest pause between its ticks shows whether anything held the page.
let ticks = 0;
let last = performance.now();
let longestPause = 0;
const timer = setInterval(() => {
  const now = performance.now();
  longestPause = Math.max(longestPause, now - last);
  last = now;
  ticks += 1;
}, 10);
const choose = (name, content) => {
  const files = new DataTransfer();
  files.items.add(new File([content], name, { type: 'image/svg+xml' }));
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
};

// Seven levels of ten references each: 30 MB of text from a file of under 700 bytes.
let declarations = '<!ENTITY e0 "lol">';
for (let level = 1; level <= 7; level += 1) declarations += `<!ENTITY e${level} "${`&e${level - 1};`.repeat(10)}">`;
const nested = `<?xml version="1.0"?><!DOCTYPE svg [${declarations}]>` +
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><title>&e7;</title><rect width="40" height="20"/></svg>';
out.nestedBytes = nested.length;
const refusal = 'This SVG is too complex for a logo. Simplify it and try again.';
longestPause = 0;
last = performance.now();
choose('nested.svg', nested);
await waitFor('refusal notice', () => shown(refusal));
out.nested = refusal;
const afterRefusal = ticks;
out.tickedAfterRefusal = await waitFor('tick of the page timer after the refusal', () => ticks > afterRefusal);
out.longestPauseMs = Math.round(longestPause);

const literal = '<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY st0 "fill:#000">]>' +
  '<svg xmlns="&ns_svg;" viewBox="0 0 100 100"><rect style="&st0;" x="10" y="10" width="40" height="20"/><circle cx="70" cy="50" r="15"/></svg>';
choose('literal.svg', literal);
out.literal = text(await waitFor('prepared notice', () => shown('Prepared “literal.svg” as printable geometry.')));
out.logoName = text(markings.querySelector('.logo-upload strong'));

// Each answer differs from the one before, so that the notice shows the file just chosen.
const open = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">';
const noFilledPaths = 'This SVG has no filled paths. Convert strokes to outlines and try again.';
const prepared = (name) => `Prepared “${name}” as printable geometry.`;
const answer = async (name, content, notice) => {
  choose(name, content);
  await waitFor(`notice for ${name}`, () => shown(notice));
  const after = ticks;
  await waitFor(`tick of the page timer after ${name}`, () => ticks > after);
  return notice;
};
const digits = '9'.repeat(1 << 20);
out.digits = await answer('digits.svg', `${open}<polygon points="${digits}"/></svg>`, noFilledPaths);
// Every attribute the reader scans, 128 KB of digits each, beside a shape it draws. (The web view
// takes seconds to hand the page a file of megabytes, so this one stays small.)
const run = '9'.repeat(1 << 17);
const beside = `${open}<polyline points="0,0 ${run}"/><path d="M0 0L${run}"/><g transform="translate(${run})"/>` +
  `<rect width="40" height="20" fill="hsl(${run}x)" class="${run}" style="fill-rule:${run}"/></svg>`;
out.digitsBeside = await answer('beside.svg', beside, prepared('beside.svg'));
const hiddenLayers = `${open}<style>.st0{display:none}</style><g class="st0"><rect width="40" height="20"/></g>` +
  '<g style="display:none"><circle r="10"/></g><g visibility="hidden"><path d="M0 0H9V9Z"/></g></svg>';
out.hiddenLayers = await answer('hidden.svg', hiddenLayers, noFilledPaths);
const shownChild = `${open}<g visibility="hidden"><rect width="40" height="20"/><rect visibility="visible" width="9" height="9"/></g></svg>`;
out.shownChild = await answer('shown.svg', shownChild, prepared('shown.svg'));
// One compound of 10,000 classes over 500 groups: each group costs the reader 10,000 class tests.
const compounds = `${open}<style>${'.c'.repeat(10_000)}{display:none}</style><defs>${'<g class="c"/>'.repeat(500)}</defs>` +
  '<rect width="40" height="20"/></svg>';
out.compounds = await answer('compounds.svg', compounds, 'This SVG is too complex for a logo. Simplify it and try again.');
clearInterval(timer);
return out;
JS
BRIVEL_E2E_SCRIPT="$E2E_ROOT/scenario.js" BRIVEL_E2E_CLOSE=1 start_host "$1"
take_result
expect_field "$R" nested 'This SVG is too complex for a logo. Simplify it and try again.'
expect_field "$R" tickedAfterRefusal true
expect_field "$R" literal 'Prepared “literal.svg” as printable geometry.'
expect_field "$R" logoName 'literal.svg'
expect_field "$R" digits 'This SVG has no filled paths. Convert strokes to outlines and try again.'
expect_field "$R" digitsBeside 'Prepared “beside.svg” as printable geometry.'
expect_field "$R" hiddenLayers 'This SVG has no filled paths. Convert strokes to outlines and try again.'
expect_field "$R" shownChild 'Prepared “shown.svg” as printable geometry.'
expect_field "$R" compounds 'This SVG is too complex for a logo. Simplify it and try again.'
(($(json_field "$R" nestedBytes) < 700)) || fail "the nested-entity file is not small"
wait_exit
[[ "$EXIT_STATUS" == 0 ]] || fail "exit status $EXIT_STATUS"
echo "logo upload: ok (refused a $(json_field "$R" nestedBytes)-byte file of nested entities; longest pause of the page's timer $(json_field "$R" longestPauseMs) ms)"
