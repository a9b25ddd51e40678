import Module from 'manifold-3d';
import { describe, expect, it } from 'vitest';
import { exportPositions } from './mesh-source';
import { meshVolume } from './package-reader';
import { facetNormal, stlFileSize, stlHeaderText, writeStl } from './stl';

/** A closed tetrahedron, counter-clockwise seen from outside. */
const tetrahedron = {
  positions: new Float32Array([0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10]),
  indices: new Uint32Array([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]),
};

interface StlRecord {
  normal: number[];
  corners: number[][];
  attributes: number;
}

function readStl(bytes: Uint8Array): { header: Uint8Array; count: number; records: StlRecord[] } {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const count = view.getUint32(80, true);
  const records: StlRecord[] = [];
  for (let k = 0; k < count; k += 1) {
    const at = 84 + 50 * k;
    const floats = Array.from({ length: 12 }, (_, i) => view.getFloat32(at + 4 * i, true));
    records.push({
      normal: floats.slice(0, 3),
      corners: [floats.slice(3, 6), floats.slice(6, 9), floats.slice(9, 12)],
      attributes: view.getUint16(at + 48, true),
    });
  }
  return { header: bytes.subarray(0, 80), count, records };
}

describe('writeStl', () => {
  it.each([
    ['no triangles', { positions: new Float32Array(0), indices: new Uint32Array(0) }, 0],
    ['a tetrahedron', tetrahedron, 4],
  ])('sizes the file of %s as 84 + 50 n bytes and records the count', (_, mesh, triangles) => {
    const bytes = writeStl(mesh);
    expect(bytes.length).toBe(84 + 50 * triangles);
    expect(stlFileSize(triangles)).toBe(bytes.length);
    expect(readStl(bytes).count).toBe(triangles);
  });

  it('starts with the header text, zero-padded to 80 bytes', () => {
    const { header } = readStl(writeStl(tetrahedron));
    const text = new TextEncoder().encode(stlHeaderText);
    expect(text.length).toBe(60);
    expect(Array.from(header.subarray(0, 60))).toEqual(Array.from(text));
    expect(Array.from(header.subarray(60))).toEqual(new Array(20).fill(0));
  });

  it('writes every corner unchanged, the unit facet normal and a zero attribute count', () => {
    const { records } = readStl(writeStl(tetrahedron));
    const p = tetrahedron.positions;
    records.forEach((record, k) => {
      const corner = (j: number) => Array.from(p.subarray(3 * tetrahedron.indices[3 * k + j], 3 * tetrahedron.indices[3 * k + j] + 3));
      expect(record.corners).toEqual([corner(0), corner(1), corner(2)]);
      expect(record.attributes).toBe(0);
      expect(Math.hypot(...record.normal)).toBeCloseTo(1, 6);
    });
    // The outward normals of the three faces on the coordinate planes and of the slanted face.
    expect(records.map((r) => r.normal.map((n) => +n.toFixed(6)))).toEqual([
      [0, 0, -1],
      [0, -1, 0],
      [-1, 0, 0],
      [0.57735, 0.57735, 0.57735],
    ]);
  });

  it('gives a triangle without area the normal (0, 0, 0)', () => {
    const mesh = { positions: new Float32Array([1, 2, 3, 1, 2, 3, 4, 5, 6]), indices: new Uint32Array([0, 1, 2]) };
    expect(readStl(writeStl(mesh)).records[0].normal).toEqual([0, 0, 0]);
    expect(facetNormal(mesh.positions, 0, 1, 2)).toEqual([0, 0, 0]);
  });

  it('gives the same bytes for the same result', () => {
    expect(writeStl(tetrahedron)).toEqual(writeStl(tetrahedron));
  });

  it('turns a stand to Z up: (x, y, z) becomes (x, −z, y) and the normals turn with it', () => {
    const stand = { ...tetrahedron, positions: new Float32Array([1, 2, 3, 11, 2, 3, 1, 12, 3, 1, 2, 13]), exportUpAxis: 'y' };
    const before = Array.from(stand.positions);
    const ball = readStl(writeStl({ ...stand, exportUpAxis: undefined })).records;
    const turned = readStl(writeStl(stand)).records;
    expect(turned[0].corners[0]).toEqual([1, -3, 2]);
    turned.forEach((record, k) => {
      const [x, y, z] = ball[k].normal;
      expect(record.normal).toEqual([x, -z, y].map((n) => Math.fround(n) + 0));
      expect(record.corners).toEqual(ball[k].corners.map(([cx, cy, cz]) => [cx, -cz + 0, cy]));
    });
    expect(Array.from(stand.positions)).toEqual(before);
  });

  it('keeps the volume of a kernel solid, so the triangles face outwards', async () => {
    const kernel = await Module();
    kernel.setup();
    const solid = kernel.Manifold.cube([20, 30, 40], true).subtract(kernel.Manifold.sphere(12, 48));
    try {
      const mesh = solid.getMesh();
      const { records } = readStl(writeStl({ positions: mesh.vertProperties, indices: mesh.triVerts }));
      const positions = records.flatMap((r) => r.corners.flat());
      const indices = positions.map((_, i) => i).filter((i) => i % 3 === 0).map((i) => i / 3);
      expect(meshVolume(positions, indices)).toBeCloseTo(solid.volume(), 3);
      // Each stored normal points the way of its corners' winding.
      records.forEach((r) => {
        const n = facetNormal(r.corners.flat(), 0, 1, 2);
        expect(r.normal[0] * n[0] + r.normal[1] * n[1] + r.normal[2] * n[2]).toBeGreaterThan(0.999);
      });
    } finally {
      solid.delete();
    }
  });
});

describe('exportPositions', () => {
  it('returns the own array of a ball and a new turned array of a stand', () => {
    const positions = new Float32Array([1, 2, 3, -4, 5, 0]);
    expect(exportPositions({ positions })).toBe(positions);
    expect(exportPositions({ positions, exportUpAxis: 'z' })).toBe(positions);
    const turned = exportPositions({ positions, exportUpAxis: 'y' });
    expect(turned).not.toBe(positions);
    expect(Array.from(turned)).toEqual([1, -3, 2, -4, -0, 5]);
    expect(Array.from(positions)).toEqual([1, 2, 3, -4, 5, 0]);
  });
});
