// Where the floor and the camera go for a model, from its bounds alone.
import { preferredViewDirection } from './view-direction';

export interface Point3 {
  x: number;
  y: number;
  z: number;
}

/** What the model's geometry reports; null (or a non-finite value) where it has nothing to say. */
export interface ModelBounds {
  /** Radius of the bounding sphere. */
  radius: number | null;
  /** Centre of the bounding box. */
  center: Point3 | null;
  /** Lowest y of the bounding box. */
  lowestY: number | null;
}

export interface ModelFraming {
  radius: number;
  /** The orbit target and the point the camera looks at. */
  center: Point3;
  gridHeight: number;
  shadowFloorHeight: number;
  /** Camera distance before the orbit controls clamp it into their limits. */
  distance: number;
  cameraPosition: Point3;
}

const defaultRadius = 36;
const minimumDistance = 48;
const distancePerRadius = 4.1;

function finite(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function frameModel(bounds: ModelBounds): ModelFraming {
  const radius = finite(bounds.radius) && bounds.radius >= 0 ? bounds.radius : defaultRadius;
  const c = bounds.center;
  const center =
    c && finite(c.x) && finite(c.y) && finite(c.z) ? { x: c.x, y: c.y, z: c.z } : { x: 0, y: 0, z: 0 };
  const bottom = finite(bounds.lowestY) ? bounds.lowestY : -radius;
  const gridHeight = bottom - 0.08 * radius;
  const distance = Math.max(minimumDistance, distancePerRadius * radius);
  const [ux, uy, uz] = preferredViewDirection;
  return {
    radius,
    center,
    gridHeight,
    shadowFloorHeight: gridHeight - 0.002 * radius,
    distance,
    cameraPosition: { x: center.x + distance * ux, y: center.y + distance * uy, z: center.z + distance * uz },
  };
}
