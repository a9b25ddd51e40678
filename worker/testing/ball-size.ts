/**
 * The size a ball is built to, read from its export positions: the
 * largest extent of the box of the mesh together with its outer sphere,
 * the sphere about the origin through the farthest vertex. Grooves or
 * holes over the box's axis points do not make a ball smaller by this
 * measure, and a ball scaled up until a groove floor fills its box shows
 * as too large.
 *
 * Where parts may stand out of the ball (stitches, laces, band tops past
 * a stretched ball's sphere), `within` gives the asked diameter and a
 * rugby ball's ratio, which stretches the sphere along X: the sphere then
 * counts up to half that diameter only, and what stands out of it counts
 * through the box.
 */
export function builtBallSize(positions: ArrayLike<number>, within?: { diameter: number; stretch?: number }): number {
  const stretch = within?.stretch ?? 1;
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
  const outer = within ? Math.min(far, within.diameter / 2 / stretch) : far;
  const reach = [outer * stretch, outer, outer];
  return Math.max(...[0, 1, 2].map((k) => Math.max(max[k], reach[k]) - Math.min(min[k], -reach[k])));
}
