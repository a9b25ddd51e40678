/**
 * The size a ball is built to, read from its export positions as shaping
 * sets it: the largest extent of the box of the mesh together with its
 * outer sphere, the sphere about the origin through the farthest vertex,
 * at most half the asked diameter (a rugby ball's sphere stretched along
 * X by its ratio). Grooves or holes over the box's axis points do not make
 * a ball smaller by this measure; whatever stands out of the sphere counts
 * through the box.
 */
export function builtBallSize(positions: ArrayLike<number>, diameter: number, stretch = 1): number {
  const min = [Infinity, Infinity, Infinity];
  const max = [-Infinity, -Infinity, -Infinity];
  let far = 0;
  for (let i = 0; i + 2 < positions.length; i += 3) {
    for (let k = 0; k < 3; k++) {
      min[k] = Math.min(min[k], positions[i + k]);
      max[k] = Math.max(max[k], positions[i + k]);
    }
    far = Math.max(far, Math.hypot(positions[i] / stretch, positions[i + 1], positions[i + 2]));
  }
  const outer = Math.min(far, diameter / 2 / stretch);
  const reach = [outer * stretch, outer, outer];
  return Math.max(...[0, 1, 2].map((k) => Math.max(max[k], reach[k]) - Math.min(min[k], -reach[k])));
}
