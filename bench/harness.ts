/**
 * The benchmark registry: each bench module registers its measurements on
 * import; `run.ts` imports them all and prints medians and ratios.
 */

export interface BenchRow {
  bench: string;
  /** What was measured, such as a case and a stage. */
  label: string;
  medianMs: number;
  samples: number[];
  /** Optional comparison: this row's median divided by the named row's median. */
  ratioTo?: string;
  ratio?: number;
}

export interface BenchRecorder {
  /** Runs `body` `runs` times and records the median. */
  time(label: string, body: () => void | Promise<void>, runs?: number): Promise<number>;
  /** Records samples measured elsewhere. */
  record(label: string, samples: number[]): number;
  /** Adds the ratio of one recorded row to another (for example ours against the kernel's). */
  compare(label: string, reference: string): void;
  note(text: string): void;
}

export interface Bench {
  name: string;
  run(recorder: BenchRecorder): Promise<void>;
}

const benches: Bench[] = [];

export function registerBench(bench: Bench): void {
  benches.push(bench);
}

export function registeredBenches(): readonly Bench[] {
  return benches;
}

export function median(samples: readonly number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

export function recorderFor(bench: string, rows: BenchRow[], print: (line: string) => void): BenchRecorder {
  const find = (label: string) => rows.find((row) => row.bench === bench && row.label === label);
  const record = (label: string, samples: number[]) => {
    const row: BenchRow = { bench, label, medianMs: median(samples), samples };
    rows.push(row);
    print(`${bench.padEnd(12)} ${label.padEnd(44)} ${row.medianMs.toFixed(1).padStart(9)} ms  (median of ${samples.length})`);
    return row.medianMs;
  };
  return {
    async time(label, body, runs = 5) {
      const samples: number[] = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        await body();
        samples.push(performance.now() - start);
      }
      return record(label, samples);
    },
    record,
    compare(label, reference) {
      const row = find(label);
      const base = find(reference);
      if (!row || !base || base.medianMs === 0) return;
      row.ratioTo = reference;
      row.ratio = row.medianMs / base.medianMs;
      print(`${bench.padEnd(12)} ${label.padEnd(44)} ${`×${row.ratio.toFixed(3)}`.padStart(9)}     of ${reference}`);
    },
    note(text) {
      print(`${bench.padEnd(12)} ${text}`);
    },
  };
}
