// Text and logo outlines: what the markings and stand panels use to prepare marking geometry.
export { markingFonts, outlineFontKeys, type MarkingFont, type OutlineFont } from './fonts';
export {
  fontLoadFailedMessage,
  glyphsToVectorData,
  loadOutlineFont,
  pathToContours,
  textToVectorData,
  type FontFetcher,
} from './text-outlines';
export { normalizeContours, packVectorData, type OutlineContour, type OutlinePoint, type VectorData } from './vector-data';
export {
  svgNoFilledPathsMessage,
  svgTooComplexMessage,
  svgTooLargeMessage,
  svgToVectorData,
  svgUnreadableMessage,
} from './logo-outlines';
export { logoCanvasMessage, logoFileMessage, logoMaskSize, rasterizeLogo, type LogoMask, type PreparedLogo } from './logo-mask';
