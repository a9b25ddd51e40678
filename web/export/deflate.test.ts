import { deflateRawSync } from 'node:zlib';
import { deflateSync, inflateSync, zipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { splitGzipMember, zipDeflated } from './deflate';
import type { ExportSource } from './mesh-source';
import { readPackageTexts, readZipDirectory } from './package-reader';
import { write3mf, write3mfAsync } from './three-mf';

/** CRC-32 of the zip format, from its reflected polynomial. */
const crcTable = Uint32Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  return c >>> 0;
});

function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i += 1) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

/** Every entry as the local header and the central record give it, and its stored data. */
function rawEntries(bytes: Uint8Array) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries = [];
  for (let i = 0; i < count; i += 1) {
    const local = view.getUint32(at + 42, true);
    const nameLength = view.getUint16(local + 26, true);
    const compressed = view.getUint32(local + 18, true);
    const start = local + 30 + nameLength + view.getUint16(local + 28, true);
    entries.push({
      local: { crc: view.getUint32(local + 14, true), compressed, size: view.getUint32(local + 22, true) },
      central: { crc: view.getUint32(at + 16, true), compressed: view.getUint32(at + 20, true), size: view.getUint32(at + 24, true) },
      data: bytes.subarray(start, start + compressed),
    });
    at += 46 + view.getUint16(at + 28, true) + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return entries;
}

/** A band of triangles large enough that the model text leaves the stream in many chunks. */
function ribbon(triangles: number): ExportSource {
  const columns = triangles / 2 + 1;
  const positions = new Float32Array(columns * 2 * 3);
  for (let c = 0; c < columns; c += 1) {
    positions.set([c * 0.37, Math.sin(c) * 3.1, 0, c * 0.37, Math.cos(c) * 2.9, 5.25], 6 * c);
  }
  const indices = new Uint32Array(triangles * 3);
  const triangleMaterials = new Uint8Array(triangles);
  for (let c = 0; c + 1 < columns; c += 1) {
    indices.set([2 * c, 2 * c + 2, 2 * c + 1, 2 * c + 1, 2 * c + 2, 2 * c + 3], 6 * c);
    triangleMaterials[2 * c] = c % 3;
  }
  return { positions, indices, triangleMaterials, colorMode: 'multi', color: '#112233', detailColor: '#ABCDEF', markingColor: '#0a0b0c' };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the 3MF package deflated by the platform', () => {
  const source = ribbon(16_000);

  it('holds the texts of the script-deflated package, with checksums and sizes that match the data', async () => {
    expect(typeof globalThis.CompressionStream).toBe('function');
    const before = Math.floor(Date.now() / 2000) * 2000 - 2000;
    const bytes = await write3mfAsync(source);
    expect(readPackageTexts(bytes)).toEqual(readPackageTexts(write3mf(source)));
    const texts = Object.values(readPackageTexts(bytes)).map((text) => new TextEncoder().encode(text));
    const entries = rawEntries(bytes);
    expect(entries).toHaveLength(3);
    entries.forEach((entry, i) => {
      expect(entry.local).toEqual(entry.central);
      expect(entry.local.size).toBe(texts[i].length);
      expect(entry.local.crc).toBe(crc32(texts[i]));
      // The stored data is one complete raw Deflate stream of exactly the recorded length.
      expect(Buffer.from(inflateSync(entry.data)).equals(Buffer.from(texts[i]))).toBe(true);
    });
    expect(texts[2].length).toBeGreaterThan(1_000_000);
    const directory = readZipDirectory(bytes);
    expect(directory.entries.map((e) => e.name)).toEqual(['[Content_Types].xml', '_rels/.rels', '3D/3dmodel.model']);
    for (const entry of directory.entries) {
      expect(entry).toMatchObject({ method: 8, flags: 0, localExtraLength: 0, centralExtraLength: 0, commentLength: 0 });
      expect(entry.modified.getTime()).toBeGreaterThanOrEqual(before);
      expect(entry.modified.getTime()).toBeLessThanOrEqual(Date.now());
    }
  });

  it.each([
    ['has no CompressionStream', undefined],
    [
      'has a CompressionStream that refuses gzip',
      class {
        constructor() {
          throw new TypeError('unsupported format');
        }
      },
    ],
  ])('deflates in script when the platform %s', async (_, stream) => {
    vi.stubGlobal('CompressionStream', stream);
    const bytes = await write3mfAsync(source);
    expect(readPackageTexts(bytes)).toEqual(readPackageTexts(write3mf(source)));
    for (const entry of rawEntries(bytes)) expect(entry.local).toEqual(entry.central);
  });
});

describe('zipDeflated', () => {
  it('lays out the archive byte for byte as the script-deflated package is laid out', () => {
    const files: [string, Uint8Array][] = [
      ['[Content_Types].xml', new TextEncoder().encode('<Types/>'.repeat(40))],
      ['_rels/.rels', new TextEncoder().encode('x')],
      ['3D/3dmodel.model', new TextEncoder().encode('<vertex x="1" y="2" z="3"/>'.repeat(400))],
    ];
    const modified = new Date(2026, 11, 16, 7, 38, 22);
    const entries = files.map(([name, bytes]) => ({ name, data: deflateSync(bytes, { level: 6 }), crc: crc32(bytes), size: bytes.length }));
    const ours = zipDeflated(entries, modified);
    expect(Buffer.from(ours).equals(Buffer.from(zipSync(Object.fromEntries(files), { level: 6, mtime: modified })))).toBe(true);
  });
});

describe('splitGzipMember', () => {
  const text = new TextEncoder().encode('<vertex x="1" y="2" z="3"/>'.repeat(50));
  const body = deflateRawSync(text, { level: 6 });

  function member(flags: number, header: number[]): Uint8Array {
    const trailer = new Uint8Array(8);
    new DataView(trailer.buffer).setUint32(0, crc32(text), true);
    new DataView(trailer.buffer).setUint32(4, text.length, true);
    return new Uint8Array([0x1f, 0x8b, 8, flags, 0, 0, 0, 0, 0, 3, ...header, ...body, ...trailer]);
  }

  it.each([
    ['a bare header', 0, []],
    ['an extra field, a name, a comment and a header checksum', 0x1e, [3, 0, 1, 2, 3, 0x6d, 0x00, 0x63, 0x63, 0x00, 0xaa, 0xbb]],
  ])('takes the Deflate body and trailer out of a member with %s', (_, flags, header) => {
    const { data, crc, size } = splitGzipMember(member(flags, header), text.length);
    expect(Array.from(data)).toEqual(Array.from(body));
    expect([crc, size]).toEqual([crc32(text), text.length]);
  });

  it.each([
    ['a size other than the input', (m: Uint8Array) => m, text.length + 1],
    ['no gzip magic', (m: Uint8Array) => m.map((b, i) => (i === 0 ? 0 : b)), text.length],
    ['reserved flags', (m: Uint8Array) => m.map((b, i) => (i === 3 ? 0x20 : b)), text.length],
  ])('refuses a member with %s', (_, spoil, expected) => {
    expect(() => splitGzipMember(spoil(member(0, [])), expected)).toThrow(/gzip/);
  });
});
