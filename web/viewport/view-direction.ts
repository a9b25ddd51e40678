// The direction the preview camera stands in from a model's centre. The worker frames the
// basketball seams and places band markings on it as well, so it lives in a module that
// pulls in neither three.js nor the DOM. Same [x, y, z] form as the worker's vectors.

const raw = [0.66, 0.48, 0.76] as const;
const rawLength = Math.hypot(raw[0], raw[1], raw[2]);

/** normalise(0.66, 0.48, 0.76), about (0.5918, 0.4304, 0.6815). */
export const preferredViewDirection: readonly [number, number, number] = Object.freeze([
  raw[0] / rawLength,
  raw[1] / rawLength,
  raw[2] / rawLength,
] as const);
