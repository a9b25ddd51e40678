// The project thumbnail: the drawing surface scaled into a fixed frame over a fill colour.
import { thumbnailSettings } from './scene-constants';

export interface Placement {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a surface of the given device-pixel size lands in the thumbnail: fitted whole, centred. */
export function thumbnailPlacement(surfaceWidth: number, surfaceHeight: number): Placement {
  const { width, height } = thumbnailSettings;
  const s = Math.min(width / surfaceWidth, height / surfaceHeight);
  return { x: (width - s * surfaceWidth) / 2, y: (height - s * surfaceHeight) / 2, width: s * surfaceWidth, height: s * surfaceHeight };
}

export interface EncodableCanvas {
  toDataURL(type?: string, quality?: number): string;
}

/**
 * WebP where the engine can write it. An engine that cannot hands back a PNG for any type it
 * does not know, about ten times larger; JPEG at the same quality keeps the stored projects small.
 */
export function encodeThumbnail(canvas: EncodableCanvas): string {
  const { type, fallbackType, quality } = thumbnailSettings;
  const preferred = canvas.toDataURL(type, quality);
  if (preferred.startsWith(`data:${type}`)) return preferred;
  return canvas.toDataURL(fallbackType, quality);
}

/** Draws the surface into a new thumbnail canvas and encodes it; null when no picture can be made. */
export function thumbnailFromSurface(surface: HTMLCanvasElement): string | null {
  if (surface.width === 0 || surface.height === 0) return null;
  const canvas = document.createElement('canvas');
  canvas.width = thumbnailSettings.width;
  canvas.height = thumbnailSettings.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.fillStyle = thumbnailSettings.background;
  context.fillRect(0, 0, canvas.width, canvas.height);
  const at = thumbnailPlacement(surface.width, surface.height);
  context.drawImage(surface, at.x, at.y, at.width, at.height);
  return encodeThumbnail(canvas);
}
