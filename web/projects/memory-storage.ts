/**
 * Test support: an in-memory `Storage` that behaves like a browser's local
 * storage, quota included. Sizes count UTF-16 code units of keys and values;
 * a write that would grow the total beyond the quota is refused with a
 * QuotaExceededError and changes nothing, while a write that does not grow
 * an item always succeeds.
 */
export class MemoryStorage implements Storage {
  [name: string]: unknown;

  private readonly items = new Map<string, string>();
  quota: number;

  constructor(entries: Record<string, string> = {}, quota = Number.POSITIVE_INFINITY) {
    this.quota = quota;
    for (const [key, value] of Object.entries(entries)) this.items.set(key, value);
  }

  get length(): number {
    return this.items.size;
  }

  /** Code units in use by all keys and values. */
  get used(): number {
    let total = 0;
    for (const [key, value] of this.items) total += key.length + value.length;
    return total;
  }

  /** Makes the storage full: from now on every write that grows it is refused. */
  fill(): void {
    this.quota = this.used;
  }

  key(index: number): string | null {
    return Array.from(this.items.keys())[index] ?? null;
  }

  getItem(key: string): string | null {
    return this.items.get(String(key)) ?? null;
  }

  setItem(key: string, value: string): void {
    const name = String(key);
    const text = String(value);
    const old = this.items.get(name);
    const oldSize = old === undefined ? 0 : name.length + old.length;
    const newSize = name.length + text.length;
    if (newSize > oldSize && this.used - oldSize + newSize > this.quota) {
      throw new DOMException(`Setting the value of '${name}' exceeded the quota.`, 'QuotaExceededError');
    }
    this.items.set(name, text);
  }

  removeItem(key: string): void {
    this.items.delete(String(key));
  }

  clear(): void {
    this.items.clear();
  }

  /** Every key and value, for comparing whole states. */
  snapshot(): Record<string, string> {
    return Object.fromEntries(this.items);
  }
}
