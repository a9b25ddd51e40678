// The one deadline of the tests: how long one test or hook may take before it counts as hung. Every
// wait in a test is for a state of the page and ends only at this deadline, so a slow machine makes
// a test slower, never failed. The seconds are in src/tests/e2e/deadline.txt, shared with the host
// tests; BRIVEL_TEST_DEADLINE=<seconds> raises them on a slow machine.
import { readFileSync } from 'node:fs';

function deadlineSeconds(): number {
  const raised = process.env.BRIVEL_TEST_DEADLINE;
  const text = raised ?? readFileSync(new URL('../../src/tests/e2e/deadline.txt', import.meta.url), 'utf8')
    .split('\n')
    .find((line) => /^\d+$/.test(line));
  const seconds = Number(text);
  if (!Number.isInteger(seconds) || seconds <= 0) {
    throw new Error(`BRIVEL_TEST_DEADLINE must be a number of seconds, not "${text}"`);
  }
  return seconds;
}

export const testDeadlineMs = deadlineSeconds() * 1000;
