// Shared first steps of the studio scenarios (the start of the body of an async function in the
// page): helpers, then from the dashboard to the Ping-pong template at draft quality, until its
// build has arrived. Leaves `quality` (the quality section) and `export3mf` (the enabled button).
const t0 = performance.now();
const since = () => Math.round(performance.now() - t0);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const waitFor = async (what, find, seconds) => {
  for (const end = performance.now() + seconds * 1000; performance.now() < end; await sleep(50)) {
    const found = find();
    if (found) return found;
  }
  throw new Error(`no ${what} within ${seconds}s (after ${since()} ms)`);
};
const text = (element) => element.textContent.replace(/\s+/g, ' ').trim();
const button = (label, root = document) => [...root.querySelectorAll('button')].find((b) => text(b) === label);
// The element that shows exactly this text, or text beginning so, by itself.
const shown = (label) => [...document.body.querySelectorAll('*')].find((e) => e.children.length === 0 && text(e) === label);
const shownStarting = (start) =>
  [...document.body.querySelectorAll('*')].find((e) => e.children.length === 0 && text(e).startsWith(start));

(await waitFor('"Design new" button', () => button('Design new'), 20)).click();
const card = await waitFor('Ping-pong card', () =>
  [...document.querySelectorAll('button')].find((b) => [...b.querySelectorAll('strong')].some((s) => text(s) === 'Ping-pong')), 10);
card.click();
await waitFor('template notice', () => shown('Ping-pong template opened.'), 10);
const quality = await waitFor('"Mesh quality" section', () => shown('Mesh quality')?.closest('section'), 10);
button('Draft', quality).click();
await waitFor('draft quality', () => button('Draft', quality).getAttribute('aria-pressed') === 'true', 5);
// A build has arrived once the export buttons are enabled.
const export3mf = await waitFor('enabled "3MF" button', () => {
  const found = button('3MF');
  return found && !found.disabled ? found : null;
}, 120);
