// Shared first steps of the studio scenarios (the start of the body of an async function in the
// page): helpers, then from the dashboard to the Ping-pong template at draft quality, until its
// build has arrived. Leaves `quality` (the quality section) and `export3mf` (the enabled button).
const t0 = performance.now();
const since = () => Math.round(performance.now() - t0);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Waits for a state of the page until the case's deadline (e2eDeadline, from the driver host); a
// number of seconds after `find` is ignored.
const waitFor = async (what, find) => {
  for (;;) {
    const found = find();
    if (found) return found;
    if (Date.now() >= e2eDeadline) throw new Error(`no ${what} by the deadline (after ${since()} ms)`);
    await sleep(50);
  }
};
const text = (element) => element.textContent.replace(/\s+/g, ' ').trim();
const button = (label, root = document) => [...root.querySelectorAll('button')].find((b) => text(b) === label);
// The element that shows exactly this text, or text beginning so, by itself.
const shown = (label) => [...document.body.querySelectorAll('*')].find((e) => e.children.length === 0 && text(e) === label);
const shownStarting = (start) =>
  [...document.body.querySelectorAll('*')].find((e) => e.children.length === 0 && text(e).startsWith(start));

(await waitFor('"Design new" button', () => button('Design new'))).click();
const card = await waitFor('Ping-pong card', () =>
  [...document.querySelectorAll('button')].find((b) => [...b.querySelectorAll('strong')].some((s) => text(s) === 'Ping-pong')));
card.click();
await waitFor('template notice', () => shown('Ping-pong template opened.'));
const quality = await waitFor('"Mesh quality" section', () => shown('Mesh quality')?.closest('section'));
button('Draft', quality).click();
await waitFor('draft quality', () => button('Draft', quality).getAttribute('aria-pressed') === 'true');
// A build has arrived once the export buttons are enabled.
const export3mf = await waitFor('enabled "3MF" button', () => {
  const found = button('3MF');
  return found && !found.disabled ? found : null;
});
