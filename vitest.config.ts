import { defineConfig } from 'vitest/config';
import { testDeadlineMs } from './web/testing/deadline.js';

// Every test, hook and expect.poll waits up to the one deadline of the tests (web/testing/deadline.ts).
const deadline = {
  testTimeout: testDeadlineMs,
  hookTimeout: testDeadlineMs,
  expect: { poll: { timeout: testDeadlineMs } },
};

export default defineConfig({
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: ['web/**/*.test.{ts,tsx}', 'worker/**/*.test.ts', 'bench/**/*.test.ts'],
          exclude: ['**/*.e2e.test.{ts,tsx}', 'node_modules/**'],
          environment: 'node',
          ...deadline,
        },
      },
      {
        extends: true,
        test: {
          name: 'e2e',
          include: ['web/**/*.e2e.test.{ts,tsx}', 'worker/**/*.e2e.test.ts'],
          environment: 'node',
          ...deadline,
          fileParallelism: false,
        },
      },
    ],
  },
});
