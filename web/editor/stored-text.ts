// Values read back from a project are taken as stored for many keys, so whatever the panels print
// of them goes through one text form that works for any JSON value.

/**
 * The text form of a stored value: text as it is, a number in its shortest decimal form (72, 72.5,
 * never locale-formatted), anything else as its JSON text (null, true, [1,2]).
 */
export function storedText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return String(value);
  if (value === undefined) return '';
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}
