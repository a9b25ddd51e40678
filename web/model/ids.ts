/**
 * New identifiers for markings, bands and projects.
 *
 * A random version-4 UUID where the platform offers one (`crypto.randomUUID`
 * exists only in secure contexts); otherwise the kind word, the time in
 * milliseconds and a random hexadecimal string joined by hyphens.
 */

interface RandomSource {
  randomUUID?: () => string;
  getRandomValues?: <T extends ArrayBufferView>(array: T) => T;
}

function randomSource(): RandomSource | undefined {
  const source = (globalThis as { crypto?: RandomSource }).crypto;
  return typeof source === 'object' && source !== null ? source : undefined;
}

function randomHex(): string {
  const source = randomSource();
  if (typeof source?.getRandomValues === 'function') {
    const words = source.getRandomValues(new Uint32Array(2));
    return Array.from(words, (word) => word.toString(16).padStart(8, '0')).join('');
  }
  return Math.floor(Math.random() * 0x100000000).toString(16).padStart(8, '0')
    + Math.floor(Math.random() * 0x100000000).toString(16).padStart(8, '0');
}

/** A fresh identifier; `kind` is the word used when no UUID source exists, e.g. "marking". */
export function createId(kind: string): string {
  const source = randomSource();
  if (typeof source?.randomUUID === 'function') {
    try {
      return source.randomUUID();
    } catch {
      // Fall through to the time-based form.
    }
  }
  return `${kind}-${Date.now()}-${randomHex()}`;
}
