import { describe, expect, it } from 'vitest';
import { flatBandStep, laceStrutSegments, nodeCapSegments, qualitySettings, tubeSegments } from './quality';

describe('quality table', () => {
  it.each([
    ['draft', { sphereSegments: 40, strutSegments: 12, holeSegments: 24, loopCornerSteps: 4 }],
    ['standard', { sphereSegments: 72, strutSegments: 20, holeSegments: 48, loopCornerSteps: 7 }],
    ['fine', { sphereSegments: 112, strutSegments: 28, holeSegments: 72, loopCornerSteps: 10 }],
    // Unknown words build at standard density; the loop keeps its own rule.
    ['ultra', { sphereSegments: 72, strutSegments: 20, holeSegments: 48, loopCornerSteps: 4 }],
    ['', { sphereSegments: 72, strutSegments: 20, holeSegments: 48, loopCornerSteps: 4 }],
    ['toString', { sphereSegments: 72, strutSegments: 20, holeSegments: 48, loopCornerSteps: 4 }],
  ])('%j', (quality, expected) => {
    expect(qualitySettings(quality)).toEqual(expected);
  });

  it.each([
    [40, 12, 10, 20, Math.PI / 48, 12],
    [72, 20, 18, 36, Math.PI / 72, 20],
    [112, 28, 28, 56, Math.PI / 112, 28],
  ])('derives band values from S = %d, T = %d', (s, t, tube, cap, step, lace) => {
    expect(tubeSegments(s)).toBe(tube);
    expect(nodeCapSegments(s)).toBe(cap);
    expect(flatBandStep(s)).toBeCloseTo(step, 15);
    expect(laceStrutSegments(t)).toBe(lace);
  });
});
