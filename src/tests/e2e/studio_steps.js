// Shared first steps of the studio scenarios, after page_waits.js: from the dashboard to the
// Ping-pong template at draft quality, until its build has arrived. Leaves `quality` (the quality
// section) and `export3mf` (the enabled button).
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
