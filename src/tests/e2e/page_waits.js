// Helpers of the page scenarios (the start of the body of an async function in the page): waits
// for a state of the page until the case's deadline, and finding controls by their text.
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
