/**
 * Zip archives deflated by the platform: the page's own `CompressionStream`
 * runs zlib at its default level (6) in native code, several times faster
 * than Deflate in script. The stream is asked for a gzip member, whose body
 * is the raw Deflate data a zip entry holds and whose trailer brings the
 * CRC-32 and size of the input, so no pass over the bytes is made here.
 */

/** One zip entry, already deflated. */
export interface DeflatedEntry {
  name: string;
  /** Raw Deflate data. */
  data: Uint8Array;
  /** CRC-32 of the uncompressed bytes. */
  crc: number;
  /** Length of the uncompressed bytes. */
  size: number;
}

type GzipStream = new (format: 'gzip') => TransformStream<Uint8Array, Uint8Array>;

/** The page's `CompressionStream`, when it has one. */
function compressionStream(): GzipStream | undefined {
  const candidate = (globalThis as { CompressionStream?: unknown }).CompressionStream;
  return typeof candidate === 'function' ? (candidate as GzipStream) : undefined;
}

/** True when the platform can deflate natively. */
export function hasNativeDeflate(): boolean {
  return compressionStream() !== undefined;
}

async function readAll(stream: ReadableStream<Uint8Array>): Promise<Uint8Array> {
  const reader = stream.getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  if (chunks.length === 1) return chunks[0];
  const all = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    all.set(chunk, at);
    at += chunk.length;
  }
  return all;
}

const gzipText = 1 << 0;
const gzipHeaderCrc = 1 << 1;
const gzipExtra = 1 << 2;
const gzipName = 1 << 3;
const gzipComment = 1 << 4;

/**
 * The raw Deflate body, CRC-32 and size of one gzip member that holds the
 * given number of bytes. Throws on anything but a single Deflate member.
 */
export function splitGzipMember(member: Uint8Array, expectedSize: number): { data: Uint8Array; crc: number; size: number } {
  const fail = (why: string): never => {
    throw new Error(`Unexpected gzip stream: ${why}.`);
  };
  if (member.length < 18 || member[0] !== 0x1f || member[1] !== 0x8b) fail('no gzip header');
  if (member[2] !== 8) fail('not Deflate');
  const flags = member[3];
  if (flags & ~(gzipText | gzipHeaderCrc | gzipExtra | gzipName | gzipComment)) fail('reserved header flags');
  let at = 10;
  if (flags & gzipExtra) at += 2 + (member[at] | (member[at + 1] << 8));
  const skipText = () => {
    while (at < member.length && member[at] !== 0) at += 1;
    at += 1;
  };
  if (flags & gzipName) skipText();
  if (flags & gzipComment) skipText();
  if (flags & gzipHeaderCrc) at += 2;
  const end = member.length - 8;
  if (at > end) fail('header runs past the data');
  const view = new DataView(member.buffer, member.byteOffset, member.byteLength);
  const crc = view.getUint32(end, true);
  const size = view.getUint32(end + 4, true);
  if (size !== expectedSize % 0x100000000) fail('size differs from the input');
  return { data: member.subarray(at, end), crc, size: expectedSize };
}

/**
 * The bytes deflated by the platform at zlib's default level, with their
 * CRC-32; null when the platform has no `CompressionStream`.
 */
export async function deflateNatively(bytes: Uint8Array): Promise<{ data: Uint8Array; crc: number } | null> {
  const Stream = compressionStream();
  if (!Stream) return null;
  const source = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(bytes);
      controller.close();
    },
  });
  const member = await readAll(source.pipeThrough(new Stream('gzip')));
  const { data, crc } = splitGzipMember(member, bytes.length);
  return { data, crc };
}

/** Date and time as a zip entry keeps them: local time, to two seconds, from 1980. */
function dosDateTime(when: Date): { time: number; date: number } {
  const year = when.getFullYear();
  if (year < 1980) return { time: 0, date: (1 << 5) | 1 };
  return {
    time: (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1),
    date: ((Math.min(year, 2107) - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate(),
  };
}

const asciiName = (name: string): Uint8Array => {
  const bytes = new Uint8Array(name.length);
  for (let i = 0; i < name.length; i += 1) {
    const code = name.charCodeAt(i);
    if (code > 0x7e || code < 0x20) throw new Error(`Zip entry names here are plain ASCII: “${name}”.`);
    bytes[i] = code;
  }
  return bytes;
};

/**
 * A zip archive of the deflated entries in order: local headers with sizes
 * and checksums (no data descriptors), no extra fields, no comments, laid
 * out as fflate's `zipSync` lays out the package deflated in script.
 *
 * fflate takes entries deflated elsewhere only through its streaming `Zip`,
 * which writes every local header without checksum and sizes, follows the
 * data with a descriptor, and sets the descriptor flag in the local header
 * but not in the central record (a mismatch some readers report as a header
 * error), so the archive is written here.
 */
export function zipDeflated(entries: readonly DeflatedEntry[], modified: Date): Uint8Array<ArrayBuffer> {
  const { time, date } = dosDateTime(modified);
  const names = entries.map((entry) => asciiName(entry.name));
  for (const entry of entries) {
    if (entry.data.length > 0xfffffffe || entry.size > 0xfffffffe) throw new Error('Zip entry too large for a plain zip archive.');
  }
  const localSize = entries.reduce((sum, entry, i) => sum + 30 + names[i].length + entry.data.length, 0);
  const centralSize = names.reduce((sum, name) => sum + 46 + name.length, 0);
  const bytes = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(bytes.buffer);
  const offsets: number[] = [];
  let at = 0;
  // Fields shared by the local header (from its offset 4) and the central record (from its offset 6).
  const common = (offset: number, entry: DeflatedEntry, name: Uint8Array) => {
    view.setUint16(offset, 20, true); // version needed: Deflate
    view.setUint16(offset + 2, 0, true); // flags
    view.setUint16(offset + 4, 8, true); // method: Deflate
    view.setUint16(offset + 6, time, true);
    view.setUint16(offset + 8, date, true);
    view.setUint32(offset + 10, entry.crc >>> 0, true);
    view.setUint32(offset + 14, entry.data.length, true);
    view.setUint32(offset + 18, entry.size, true);
    view.setUint16(offset + 22, name.length, true);
    view.setUint16(offset + 24, 0, true); // extra field length
  };
  entries.forEach((entry, i) => {
    offsets.push(at);
    view.setUint32(at, 0x04034b50, true);
    common(at + 4, entry, names[i]);
    bytes.set(names[i], at + 30);
    bytes.set(entry.data, at + 30 + names[i].length);
    at += 30 + names[i].length + entry.data.length;
  });
  const centralStart = at;
  entries.forEach((entry, i) => {
    view.setUint32(at, 0x02014b50, true);
    view.setUint16(at + 4, 20, true); // version made by
    common(at + 6, entry, names[i]);
    // comment length, disk number, internal and external attributes stay 0
    view.setUint32(at + 42, offsets[i], true);
    bytes.set(names[i], at + 46);
    at += 46 + names[i].length;
  });
  view.setUint32(at, 0x06054b50, true);
  view.setUint16(at + 8, entries.length, true);
  view.setUint16(at + 10, entries.length, true);
  view.setUint32(at + 12, at - centralStart, true);
  view.setUint32(at + 16, centralStart, true);
  return bytes;
}
