// Test page: hands the outline modules to the browser tests, which drive them with real files.
import * as outlines from '../index';
import { pairKerning } from '../kerning';

Object.assign(window, { outlines: { ...outlines, pairKerning } });
document.body.dataset.ready = 'true';
