export * from './parameters';
export * from './markings';
export * from './templates';
export * from './normalize';
export * from './rules';
export { createId } from './ids';
export * from './built-values';
export * from './size-labels';
