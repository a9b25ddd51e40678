/**
 * Test support: reads back what the writers produce — the zip directory of a
 * 3MF package, its entries, and the model part as an XML document.
 */
import { DOMParser, type Document, type Element } from '@xmldom/xmldom';
import { strFromU8, unzipSync } from 'fflate';

export interface ZipEntryInfo {
  name: string;
  method: number;
  flags: number;
  localExtraLength: number;
  centralExtraLength: number;
  commentLength: number;
  /** Local date and time of the entry, to the two seconds the format keeps. */
  modified: Date;
}

export interface ZipDirectory {
  entries: ZipEntryInfo[];
  archiveCommentLength: number;
}

/** The central directory of a zip archive without a trailing comment. */
export function readZipDirectory(bytes: Uint8Array): ZipDirectory {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.length - 22;
  if (view.getUint32(end, true) !== 0x06054b50) throw new Error('no end-of-directory record at the end');
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const entries: ZipEntryInfo[] = [];
  for (let i = 0; i < count; i += 1) {
    if (view.getUint32(at, true) !== 0x02014b50) throw new Error('bad central directory entry');
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    if (view.getUint32(local, true) !== 0x04034b50) throw new Error('bad local header');
    const time = view.getUint16(at + 12, true);
    const date = view.getUint16(at + 14, true);
    entries.push({
      name: strFromU8(bytes.subarray(at + 46, at + 46 + nameLength)),
      method: view.getUint16(at + 10, true),
      flags: view.getUint16(local + 6, true) | view.getUint16(at + 8, true),
      localExtraLength: view.getUint16(local + 28, true),
      centralExtraLength: extraLength,
      commentLength,
      modified: new Date(
        (date >> 9) + 1980,
        ((date >> 5) & 15) - 1,
        date & 31,
        time >> 11,
        (time >> 5) & 63,
        (time & 31) * 2,
      ),
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return { entries, archiveCommentLength: view.getUint16(end + 20, true) };
}

/** Every entry of the package as text. */
export function readPackageTexts(bytes: Uint8Array): Record<string, string> {
  const files = unzipSync(bytes);
  return Object.fromEntries(Object.entries(files).map(([name, data]) => [name, strFromU8(data)]));
}

/** Parses XML strictly: any warning or error of the parser fails. */
export function parseXml(text: string): Document {
  const parser = new DOMParser({
    onError: (level, message) => {
      throw new Error(`XML ${level}: ${message}`);
    },
  });
  return parser.parseFromString(text, 'text/xml');
}

export interface ModelMesh {
  positions: Float64Array;
  indices: Uint32Array;
  /** p1 of each triangle; -1 where p1, p2 and p3 differ. */
  materials: Int32Array;
  document: Document;
}

/** The mesh of the first object in a parsed 3MF model part. */
export function readModelMesh(document: Document): ModelMesh {
  const vertices = Array.from(document.getElementsByTagName('vertex')) as Element[];
  const triangles = Array.from(document.getElementsByTagName('triangle')) as Element[];
  const positions = new Float64Array(vertices.length * 3);
  vertices.forEach((vertex, v) => {
    positions[3 * v] = Number(vertex.getAttribute('x'));
    positions[3 * v + 1] = Number(vertex.getAttribute('y'));
    positions[3 * v + 2] = Number(vertex.getAttribute('z'));
  });
  const indices = new Uint32Array(triangles.length * 3);
  const materials = new Int32Array(triangles.length);
  triangles.forEach((triangle, t) => {
    indices[3 * t] = Number(triangle.getAttribute('v1'));
    indices[3 * t + 1] = Number(triangle.getAttribute('v2'));
    indices[3 * t + 2] = Number(triangle.getAttribute('v3'));
    const [p1, p2, p3] = ['p1', 'p2', 'p3'].map((name) => triangle.getAttribute(name));
    materials[t] = p1 === p2 && p2 === p3 ? Number(p1) : -1;
  });
  return { positions, indices, materials, document };
}

/** Signed volume enclosed by a triangle mesh (positive for outward-facing triangles). */
export function meshVolume(positions: ArrayLike<number>, indices: ArrayLike<number>): number {
  let sum = 0;
  for (let t = 0; t + 2 < indices.length; t += 3) {
    const a = 3 * indices[t], b = 3 * indices[t + 1], c = 3 * indices[t + 2];
    const ax = positions[a], ay = positions[a + 1], az = positions[a + 2];
    const bx = positions[b], by = positions[b + 1], bz = positions[b + 2];
    const cx = positions[c], cy = positions[c + 1], cz = positions[c + 2];
    sum += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
  }
  return sum / 6;
}
