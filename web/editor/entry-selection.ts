// The selection rule of the list editors (bands, markings).

/**
 * The entry whose id is selected; the first entry when none is (so a deleted or replaced
 * selection falls back to the first); none for an empty list.
 */
export function selectedEntry<T extends { id: string }>(entries: readonly T[], selectedId: string | null): T | null {
  return entries.find((entry) => entry.id === selectedId) ?? entries[0] ?? null;
}
