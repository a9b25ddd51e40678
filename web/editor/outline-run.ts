// One asynchronous outline build for the text of a marking or of the stand label. The caller
// cancels it when the text, the font or the panel goes away; a cancelled run drops its result.
import { textToVectorData, type OutlineFont, type VectorData } from '../outlines';

export type OutlineBuilder = (text: string, font: OutlineFont) => Promise<VectorData>;

/**
 * Starts building the outlines of `text` in `font` and hands the result to `apply` unless the
 * returned cancel function was called first. A failed build is ignored: the caller keeps whatever
 * outline data it has, and the worker draws the text with its fallback letters.
 */
export function startOutlineRun(
  text: string,
  font: OutlineFont,
  apply: (data: VectorData) => void,
  build: OutlineBuilder = textToVectorData,
): () => void {
  let cancelled = false;
  Promise.resolve()
    .then(() => build(text, font))
    .then(
      (data) => {
        if (!cancelled) apply(data);
      },
      () => undefined,
    );
  return () => {
    cancelled = true;
  };
}
