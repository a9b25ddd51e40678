import { describe, expect, it } from 'vitest';
import { kernelHeapBytes, loadMeshKernel } from './kernel';

describe('loadMeshKernel', () => {
  it('loads once and hands every caller the same ready kernel', async () => {
    const first = loadMeshKernel();
    const second = loadMeshKernel();
    expect(second).toBe(first);
    const kernel = await first;
    const sphere = kernel.Manifold.sphere(5, 16);
    try {
      expect(sphere.status()).toBe('NoError');
      expect(sphere.volume()).toBeGreaterThan(0);
    } finally {
      sphere.delete();
    }
    expect(kernelHeapBytes(kernel)).toBeGreaterThan(0);
  });
});
