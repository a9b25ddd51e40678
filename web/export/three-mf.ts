/**
 * The 3MF package: content types, the package relationship and one model part
 * with a base-material group of up to three colours and a material per triangle.
 */
import { strToU8, zipSync } from 'fflate';
import { fileColor } from './colors';
import { deflateNatively, hasNativeDeflate, zipDeflated } from './deflate';
import { exportPositions, isStandSource, type ExportSource } from './mesh-source';

const contentTypesNamespace = 'http://schemas.openxmlformats.org/package/2006/content-types';
const relationshipsNamespace = 'http://schemas.openxmlformats.org/package/2006/relationships';
const modelRelationshipType = 'http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel';
const coreNamespace = 'http://schemas.microsoft.com/3dmanufacturing/core/2015/02';

const xmlDeclaration = '<?xml version="1.0" encoding="UTF-8"?>';

export const contentTypesText = [
  xmlDeclaration,
  `<Types xmlns="${contentTypesNamespace}">`,
  '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
  '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>',
  '</Types>',
].join('\n');

export const relationshipsText = [
  xmlDeclaration,
  `<Relationships xmlns="${relationshipsNamespace}">`,
  `  <Relationship Target="/3D/3dmodel.model" Id="rel0" Type="${modelRelationshipType}"/>`,
  '</Relationships>',
].join('\n');

export const fallbackColors = { body: '#7fa84f', detail: '#f2f1ea', marking: '#20231f' } as const;

const names = {
  ball: { title: 'Brivel generated ball', body: 'Ball', detail: 'Bands and frame' },
  stand: { title: 'Brivel generated ball stand', body: 'Stand', detail: 'Stand detail' },
} as const;

/**
 * A coordinate as the model writes it: six decimals of the exact binary value,
 * ties away from zero, trailing zeros and a bare point removed; "-0" for a tiny
 * negative value, "0" for negative zero and for values that are not finite.
 */
export function formatModelNumber(value: number): string {
  if (!Number.isFinite(value)) return '0';
  if (Number.isInteger(value)) {
    // String() of -0 is "0"; beyond 1e21 it would switch to exponent form.
    return Math.abs(value) < 1e21 ? String(value) : BigInt(value).toString();
  }
  // toFixed rounds the exact value and picks the larger magnitude on a tie.
  const fixed = value.toFixed(6);
  let end = fixed.length;
  while (fixed.charCodeAt(end - 1) === 48) end -= 1;
  if (fixed.charCodeAt(end - 1) === 46) end -= 1;
  return fixed.slice(0, end);
}

/**
 * ASCII bytes appended to one growing buffer. Elements are written straight
 * into the buffer, digit by digit, so no string per number is ever built.
 */
class AsciiBuffer {
  bytes: Uint8Array;
  length = 0;

  constructor(capacity: number) {
    this.bytes = new Uint8Array(Math.max(1024, capacity));
  }

  /** Makes room for `count` more bytes. */
  reserve(count: number): void {
    if (this.length + count <= this.bytes.length) return;
    const next = new Uint8Array(Math.max(this.bytes.length * 2, this.length + count));
    next.set(this.bytes.subarray(0, this.length));
    this.bytes = next;
  }

  /** Text whose characters are all ASCII. */
  text(value: string): void {
    this.reserve(value.length);
    const bytes = this.bytes;
    let at = this.length;
    for (let i = 0; i < value.length; i += 1) bytes[at++] = value.charCodeAt(i);
    this.length = at;
  }

  /** Pre-encoded bytes; the caller has reserved room. */
  raw(part: Uint8Array): void {
    const bytes = this.bytes;
    let at = this.length;
    for (let i = 0; i < part.length; i += 1) bytes[at++] = part[i];
    this.length = at;
  }

  /** A non-negative integer below 2^53 in decimal; the caller has reserved room. */
  integer(value: number): void {
    const bytes = this.bytes;
    if (value < 0x80000000) {
      // 32-bit arithmetic for the common case: vertex numbers and whole millimetres.
      let digits = 1;
      for (let rest = value; rest >= 10; rest = (rest / 10) | 0) digits += 1;
      let at = this.length + digits;
      this.length = at;
      let rest = value | 0;
      do {
        const next = (rest / 10) | 0;
        bytes[--at] = 48 + rest - next * 10;
        rest = next;
      } while (rest > 0);
      return;
    }
    let digits = 1;
    for (let rest = value; rest >= 10; rest = Math.floor(rest / 10)) digits += 1;
    let at = this.length + digits;
    this.length = at;
    do {
      const next = Math.floor(value / 10);
      bytes[--at] = 48 + (value - next * 10);
      value = next;
    } while (value > 0);
  }

  /** `formatModelNumber` of the value, written as bytes; the caller has reserved room. */
  modelNumber(value: number): void {
    // A 32-bit float has at most 24 significant bits and 10^6 = 2^6 · 15625 adds 14,
    // so value · 10^6 is exact in double arithmetic, and so is everything below.
    if (!(Math.abs(value) < 1e9) || Math.fround(value) !== value) {
      this.text(formatModelNumber(value));
      return;
    }
    const scaled = Math.abs(value * 1e6);
    let units = Math.floor(scaled);
    if (scaled - units >= 0.5) units += 1;
    let whole = Math.floor(units / 1e6);
    let fraction = units - whole * 1e6;
    if (fraction < 0) {
      whole -= 1;
      fraction += 1e6;
    } else if (fraction >= 1e6) {
      whole += 1;
      fraction -= 1e6;
    }
    if (value < 0) this.bytes[this.length++] = 45;
    this.integer(whole);
    if (fraction === 0) return;
    let digits = 6;
    while (fraction % 10 === 0) {
      fraction /= 10;
      digits -= 1;
    }
    const bytes = this.bytes;
    bytes[this.length++] = 46;
    let at = this.length + digits;
    this.length = at;
    for (let i = 0; i < digits; i += 1) {
      const next = Math.floor(fraction / 10);
      bytes[--at] = 48 + (fraction - next * 10);
      fraction = next;
    }
  }

  result(): Uint8Array {
    return this.bytes.subarray(0, this.length);
  }
}

const ascii = (text: string): Uint8Array => Uint8Array.from(text, (c) => c.charCodeAt(0));

const vertexOpen = ascii('<vertex x="');
const vertexY = ascii('" y="');
const vertexZ = ascii('" z="');
const vertexClose = ascii('"/>');
/** Room for one vertex element: three numbers of at most a sign, nine digits, a point and six decimals. */
const vertexRoom = vertexOpen.length + vertexY.length + vertexZ.length + vertexClose.length + 3 * 17;

const triangleOpen = ascii('<triangle v1="');
const triangleV2 = ascii('" v2="');
const triangleV3 = ascii('" v3="');
const triangleClose = [0, 1, 2].map((m) => ascii(`" pid="2" p1="${m}" p2="${m}" p3="${m}"/>`));
const triangleFixed = triangleOpen.length + triangleV2.length + triangleV3.length + triangleClose[0].length;
/** Room for one triangle element: three vertex numbers of at most ten digits. */
const triangleRoom = triangleFixed + 3 * 10;

/** The material number of triangle t: its entry clamped to 0 … 2, 0 when there is none. */
function triangleMaterial(materials: ArrayLike<number> | undefined, t: number): number {
  if (!materials || t >= materials.length) return 0;
  const m = materials[t];
  if (!(m > 0)) return 0;
  return m >= 2 ? 2 : Math.floor(m);
}

function writeVertices(out: AsciiBuffer, positions: Float32Array): void {
  const count = Math.floor(positions.length / 3);
  for (let v = 0; v < count; v += 1) {
    const x = positions[3 * v], y = positions[3 * v + 1], z = positions[3 * v + 2];
    out.reserve(vertexRoom);
    out.raw(vertexOpen);
    out.modelNumber(x);
    out.raw(vertexY);
    out.modelNumber(y);
    out.raw(vertexZ);
    out.modelNumber(z);
    out.raw(vertexClose);
  }
}

function writeTriangles(out: AsciiBuffer, indices: Uint32Array, materials: ArrayLike<number> | undefined): void {
  const count = Math.floor(indices.length / 3);
  for (let t = 0; t < count; t += 1) {
    out.reserve(triangleRoom);
    out.raw(triangleOpen);
    out.integer(indices[3 * t]);
    out.raw(triangleV2);
    out.integer(indices[3 * t + 1]);
    out.raw(triangleV3);
    out.integer(indices[3 * t + 2]);
    out.raw(triangleClose[triangleMaterial(materials, t)]);
  }
}

/** The text of "3D/3dmodel.model" as bytes. */
export function modelBytes(source: ExportSource): Uint8Array {
  const positions = exportPositions(source);
  const indices = source.indices;
  const single = source.colorMode === 'single';
  const kind = isStandSource(source) ? names.stand : names.ball;
  const bodyColor = fileColor(source.color, fallbackColors.body);

  const bases = [`      <base name="${kind.body}" displaycolor="${bodyColor}"/>`];
  if (!single) {
    bases.push(
      `      <base name="${kind.detail}" displaycolor="${fileColor(source.detailColor, fallbackColors.detail)}"/>`,
      `      <base name="Text and logo" displaycolor="${fileColor(source.markingColor, fallbackColors.marking)}"/>`,
    );
  }
  const head = [
    xmlDeclaration,
    `<model unit="millimeter" xml:lang="en-US" xmlns="${coreNamespace}">`,
    `  <metadata name="Title">${kind.title}</metadata>`,
    '  <metadata name="Application">Brivel 0.1.0</metadata>',
    '  <resources>',
    '    <basematerials id="2">',
    ...bases,
    '    </basematerials>',
    // A mesh whose triangles carry properties must name a default property.
    '    <object id="1" type="model" pid="2" pindex="0">',
    '      <mesh>',
    '        <vertices>',
  ].join('\n');

  const vertexCount = Math.floor(positions.length / 3);
  const triangleCount = Math.floor(indices.length / 3);
  // Room for the whole text when every index is a vertex number; the buffer grows otherwise.
  const indexDigits = String(Math.max(0, vertexCount - 1)).length;
  const out = new AsciiBuffer(head.length + 256 + vertexCount * vertexRoom + triangleCount * (triangleFixed + 3 * indexDigits));
  out.text(head);
  writeVertices(out, positions);
  out.text('</vertices>\n        <triangles>');
  writeTriangles(out, indices, single ? undefined : source.triangleMaterials);
  out.text(
    [
      '</triangles>',
      '      </mesh>',
      '    </object>',
      '  </resources>',
      '  <build><item objectid="1"/></build>',
      '</model>',
    ].join('\n'),
  );
  return out.result();
}

/** The three entries of the package, in order. */
function packageEntries(source: ExportSource): [string, Uint8Array][] {
  return [
    ['[Content_Types].xml', strToU8(contentTypesText)],
    ['_rels/.rels', strToU8(relationshipsText)],
    ['3D/3dmodel.model', modelBytes(source)],
  ];
}

/** The complete 3MF package of the result: three entries, each deflated at level 6, stamped with the local time. */
export function write3mf(source: ExportSource): Uint8Array<ArrayBuffer> {
  return zipInScript(packageEntries(source), new Date());
}

/** The entries zipped with Deflate in script at level 6. */
function zipInScript(files: [string, Uint8Array][], modified: Date): Uint8Array<ArrayBuffer> {
  return zipSync(Object.fromEntries(files), { level: 6, mtime: modified });
}

/**
 * The same package, deflated by the platform's own zlib (its default level
 * is 6) where the page has it: a 500k-triangle model deflates in a fraction
 * of the time Deflate in script takes. Without it, `write3mf`.
 */
export async function write3mfAsync(source: ExportSource): Promise<Uint8Array<ArrayBuffer>> {
  if (!hasNativeDeflate()) return write3mf(source);
  const modified = new Date();
  const files = packageEntries(source);
  let deflated: ({ data: Uint8Array; crc: number } | null)[];
  try {
    deflated = await Promise.all(files.map(([, bytes]) => deflateNatively(bytes)));
  } catch {
    // A platform stream that refuses gzip or yields something else: Deflate in script.
    deflated = [];
  }
  if (deflated.length !== files.length || deflated.some((entry) => !entry)) {
    return zipInScript(files, modified);
  }
  return zipDeflated(
    files.map(([name, bytes], i) => ({ name, data: deflated[i]!.data, crc: deflated[i]!.crc, size: bytes.length })),
    modified,
  );
}
