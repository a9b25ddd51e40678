/**
 * `npm run bench [-- <output folder>]`: runs every registered bench and
 * prints medians and ratios; with a folder, also writes them there as
 * bench-results.json. Add a bench by importing its module below.
 */
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { recorderFor, registeredBenches, type BenchRow } from './harness';

import './finish';
import './export';
import './bodies';
import './networks';
import './pipeline';
import './weld';
import './logos';

const outputFolder = process.argv[2];
const rows: BenchRow[] = [];

for (const bench of registeredBenches()) {
  await bench.run(recorderFor(bench.name, rows, (line) => console.log(line)));
}

if (outputFolder) {
  const folder = resolve(outputFolder);
  await mkdir(folder, { recursive: true });
  await writeFile(join(folder, 'bench-results.json'), `${JSON.stringify({ date: new Date().toISOString(), rows }, null, 2)}\n`);
  console.log(`results written to ${join(folder, 'bench-results.json')}`);
}
