import { defineConfig, type Rolldown } from 'vite';

// Reports every build makes that are understood, so that what a build prints is news:
// - manifold-3d's loader imports node:module on its Node path only, which never runs in a page or
//   a worker; the bundler puts an empty module in its place.
// - lucide-react marks its modules "use client" for React server rendering, which this page has
//   no part of.
const understoodReports: Array<(log: Rolldown.RolldownLog) => boolean> = [
  (log) =>
    log.plugin === 'rolldown:vite-resolve' &&
    /^Module "node:module" has been externalized for browser compatibility, imported by "[^"]*\/node_modules\/manifold-3d\//.test(
      log.message,
    ),
  (log) =>
    log.code === 'MODULE_LEVEL_DIRECTIVE' &&
    /\/node_modules\/lucide-react\//.test(log.id ?? '') &&
    log.message.includes('"use client"'),
];

const rolldownOptions = {
  // The bundler's notes on which plugin took how long depend on how busy the machine is.
  checks: { bundlerTimings: false },
  onLog(level: Rolldown.LogLevel, log: Rolldown.RolldownLog, report: Rolldown.LogOrStringHandler) {
    if (understoodReports.some((understood) => understood(log))) return;
    report(level, log);
  },
};

// The page lives in web/; the build lands in dist/, which the desktop host embeds whole.
export default defineConfig({
  root: 'web',
  base: '/',
  publicDir: false,
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    // The page is one chunk of about 1.2 MB (three.js, React, opentype.js and the studio), read by
    // the host from its own files, so splitting it would gain nothing. A chunk well past that is news.
    chunkSizeWarningLimit: 1400,
    rolldownOptions,
  },
  worker: { format: 'es', rolldownOptions },
});
