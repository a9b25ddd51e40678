import { describe, expect, it } from 'vitest';
import { frameModel } from './framing';
import { preferredViewDirection } from './view-direction';

describe('preferredViewDirection', () => {
  it('is the unit vector of (0.66, 0.48, 0.76)', () => {
    const [x, y, z] = preferredViewDirection;
    expect(Math.hypot(x, y, z)).toBeCloseTo(1, 12);
    expect([x, y, z].map((v) => Number(v.toFixed(4)))).toEqual([0.5918, 0.4304, 0.6815]);
    expect(Object.isFrozen(preferredViewDirection)).toBe(true);
  });
});

describe('frameModel', () => {
  it.each([
    { radius: 5, distance: 48 },
    { radius: 11.7, distance: 48 },
    { radius: 60, distance: 246 },
    { radius: 160, distance: 656 },
  ])('frames a radius of $radius from $distance mm', ({ radius, distance }) => {
    const framing = frameModel({ radius, center: { x: 0, y: 0, z: 0 }, lowestY: -radius });
    expect(framing.distance).toBeCloseTo(distance, 9);
  });

  it('puts the camera along the view direction from the box centre', () => {
    const center = { x: 10, y: -4, z: 2 };
    const framing = frameModel({ radius: 60, center, lowestY: -50 });
    const [ux, uy, uz] = preferredViewDirection;
    expect(framing.center).toEqual(center);
    expect(framing.cameraPosition.x).toBeCloseTo(10 + 246 * ux, 9);
    expect(framing.cameraPosition.y).toBeCloseTo(-4 + 246 * uy, 9);
    expect(framing.cameraPosition.z).toBeCloseTo(2 + 246 * uz, 9);
  });

  it('sets the grid just under the lowest point and the shadow floor under the grid', () => {
    const framing = frameModel({ radius: 50, center: { x: 0, y: 5, z: 0 }, lowestY: -30 });
    expect(framing.gridHeight).toBeCloseTo(-30 - 4, 9);
    expect(framing.shadowFloorHeight).toBeCloseTo(-34 - 0.1, 9);
  });

  it.each([
    { name: 'nothing known', bounds: { radius: null, center: null, lowestY: null } },
    { name: 'non-finite values', bounds: { radius: Number.NaN, center: { x: Number.NaN, y: 0, z: 0 }, lowestY: Infinity } },
    { name: 'a negative radius', bounds: { radius: -1, center: null, lowestY: null } },
  ])('falls back to radius 36 at the origin with $name', ({ bounds }) => {
    const framing = frameModel(bounds);
    expect(framing.radius).toBe(36);
    expect(framing.center).toEqual({ x: 0, y: 0, z: 0 });
    expect(framing.distance).toBeCloseTo(147.6, 9);
    expect(framing.gridHeight).toBeCloseTo(-36 - 2.88, 9);
  });

  it('takes the floor from the radius when only the lowest point is missing', () => {
    const framing = frameModel({ radius: 10, center: { x: 0, y: 3, z: 0 }, lowestY: null });
    expect(framing.gridHeight).toBeCloseTo(-10.8, 9);
    expect(framing.center.y).toBe(3);
  });
});
