// Fixed settings of the preview scene. Lengths are millimetres.

export const rendererSettings = {
  clearColor: '#ffffff',
  clearAlpha: 0,
  maxPixelRatio: 2,
  toneMappingExposure: 1.05,
} as const;

export const cameraSettings = {
  fieldOfView: 35,
  near: 0.1,
  far: 2000,
  /** Where the camera stands, looking at the origin, until the first model arrives. */
  initialPosition: [84, 58, 92],
} as const;

export const orbitSettings = {
  dampingFactor: 0.07,
  minDistance: 28,
  maxDistance: 600,
} as const;

export const ambientLight = { color: '#ffffff', intensity: 0.68 } as const;

export const hemisphereLight = { sky: '#ffffff', ground: '#c9d0c6', intensity: 0.9 } as const;

export const keyLight = {
  color: '#ffffff',
  intensity: 1.55,
  position: [65, 90, 75],
  shadow: {
    mapSize: 2048,
    radius: 5,
    bias: -0.0003,
    /** Half the side of the shadow camera's box. */
    extent: 140,
    near: 1,
    far: 350,
  },
} as const;

/** Directional lights without shadows; each keeps its default target at the origin. */
export const accentLights = [
  { name: 'fill', color: '#ffffff', intensity: 0.62, position: [-80, 20, -55] },
  { name: 'under', color: '#ffffff', intensity: 0.52, position: [15, -70, 80] },
  { name: 'back', color: '#eef1f5', intensity: 0.48, position: [45, 20, -90] },
] as const;

export const floorGrid = {
  size: 220,
  divisions: 22,
  centerLineColor: '#c2c8bd',
  lineColor: '#dfe3dc',
  opacity: 0.62,
  initialHeight: -42,
} as const;

export const shadowFloor = {
  size: 360,
  color: '#535950',
  opacity: 0.17,
  initialHeight: -42.2,
} as const;

export const modelMaterial = { roughness: 0.86, metalness: 0 } as const;

/** Colours of the detail and marking materials when a result carries none. */
export const fallbackColors = { detail: '#f2f1ea', marking: '#20231f' } as const;

export const thumbnailSettings = {
  width: 480,
  height: 300,
  background: '#f7f8f4',
  type: 'image/webp',
  /** Used when the web view cannot encode WebP and would hand back a PNG instead. */
  fallbackType: 'image/jpeg',
  quality: 0.82,
} as const;
