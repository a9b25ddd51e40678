// Raster logos to a 64 × 64 monochrome mask: drawn into a tiny canvas and thresholded by alpha, and
// by brightness too when the image has no transparency of its own.

/** 64 rows of 64 "0"/"1" cells, top row first, joined by "/"; empty when a marking has no mask. */
export type LogoMask = string;

export interface PreparedLogo {
  mask: LogoMask;
  /** The file's name as the file chooser reports it. */
  name: string;
}

export const logoMaskSize = 64;
export const logoMargin = 1;
/** Alpha below this counts as transparent when choosing the mode. */
export const transparentAlpha = 30;
/** Alpha above this is needed for an inked cell. */
export const coveredAlpha = 70;
/** Luma below this is needed for an inked cell in opaque mode. */
export const darkLuma = 185;

export const logoFileMessage = 'Use a PNG, JPG, WebP, or SVG logo file.';
export const logoCanvasMessage = 'Could not prepare the logo canvas.';

export interface DrawRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where the image lands: fitted into the centred 62 × 62 square, aspect kept, at least 1 pixel. */
export function logoDrawRect(naturalWidth: number, naturalHeight: number): DrawRect {
  const inner = logoMaskSize - 2 * logoMargin;
  const scale = Math.min(inner / naturalWidth, inner / naturalHeight);
  const width = Math.max(1, naturalWidth * scale);
  const height = Math.max(1, naturalHeight * scale);
  return { x: (logoMaskSize - width) / 2, y: (logoMaskSize - height) / 2, width, height };
}

/**
 * Cut-out mode when more than a quarter of the pixels inside the drawn image are transparent. The
 * letterbox around a wide or tall image is left out: it says nothing about the image itself.
 */
export function isCutOut(pixels: ArrayLike<number>, rect: DrawRect): boolean {
  let inside = 0;
  let transparent = 0;
  for (let row = 0; row < logoMaskSize; row += 1) {
    const centreY = row + 0.5;
    if (centreY < rect.y || centreY >= rect.y + rect.height) continue;
    for (let column = 0; column < logoMaskSize; column += 1) {
      const centreX = column + 0.5;
      if (centreX < rect.x || centreX >= rect.x + rect.width) continue;
      inside += 1;
      if (pixels[(row * logoMaskSize + column) * 4 + 3] < transparentAlpha) transparent += 1;
    }
  }
  return transparent * 4 > inside;
}

/** The mask text of 64 × 64 non-premultiplied RGBA pixels of the drawn logo. */
export function maskFromPixels(pixels: ArrayLike<number>, rect: DrawRect): LogoMask {
  const cutOut = isCutOut(pixels, rect);
  const rows: string[] = [];
  for (let row = 0; row < logoMaskSize; row += 1) {
    let cells = '';
    for (let column = 0; column < logoMaskSize; column += 1) {
      const i = (row * logoMaskSize + column) * 4;
      const luma = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
      cells += pixels[i + 3] > coveredAlpha && (cutOut || luma < darkLuma) ? '1' : '0';
    }
    rows.push(cells);
  }
  return rows.join('/');
}

async function decodeImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.decoding = 'async';
  image.src = url;
  try {
    await image.decode();
  } catch {
    throw new Error(logoFileMessage);
  }
  return image;
}

/** The mask of a raster logo file, decoded by the platform. */
export async function rasterizeLogo(file: File): Promise<PreparedLogo> {
  const url = URL.createObjectURL(file);
  try {
    const image = await decodeImage(url);
    const canvas = document.createElement('canvas');
    canvas.width = logoMaskSize;
    canvas.height = logoMaskSize;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error(logoCanvasMessage);
    context.clearRect(0, 0, logoMaskSize, logoMaskSize);
    const rect = logoDrawRect(image.naturalWidth, image.naturalHeight);
    context.drawImage(image, rect.x, rect.y, rect.width, rect.height);
    const { data } = context.getImageData(0, 0, logoMaskSize, logoMaskSize);
    return { mask: maskFromPixels(data, rect), name: file.name };
  } finally {
    URL.revokeObjectURL(url);
  }
}
