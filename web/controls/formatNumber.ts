// Locale number text for hints, read-only values and figures.

const formatters = new Map<string, Intl.NumberFormat>();

function formatterFor(digits: number, locales?: string | string[]): Intl.NumberFormat {
  const key = `${digits}|${locales === undefined ? '' : String(locales)}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    // Intl rounds half away from zero ("halfExpand") on the shortest decimal form of the number.
    formatter = new Intl.NumberFormat(locales, { minimumFractionDigits: 0, maximumFractionDigits: digits });
    formatters.set(key, formatter);
  }
  return formatter;
}

/** The number without binary noise (0.82 × 30 is 24.599999999999998): rounded to a millionth. */
export function tidyNumber(value: number): number {
  return Math.round(value * 1e6) / 1e6;
}

/**
 * The number in the user's locale (or the given one) with at most `digits` fraction digits and no
 * trailing zeros: 47.368 gives "47.4", 12345 gives "12,345" in English. A value that rounds to zero
 * is shown without a sign, never as "-0".
 */
export function formatNumber(value: number, digits = 1, locales?: string | string[]): string {
  const formatter = formatterFor(Math.max(0, Math.min(20, Math.trunc(digits))), locales);
  const text = formatter.format(value);
  if (value < 0 || Object.is(value, -0)) {
    const zero = formatter.format(0);
    if (formatter.format(-value) === zero) return zero;
  }
  return text;
}
