import Module, { type ManifoldToplevel } from 'manifold-3d';
import { beforeAll, describe, expect, it } from 'vitest';
import type { ExportSource } from './mesh-source';
import { meshVolume, parseXml, readModelMesh, readPackageTexts, readZipDirectory } from './package-reader';
import { contentTypesText, formatModelNumber, modelBytes, relationshipsText, write3mf } from './three-mf';

const modelName = '3D/3dmodel.model';

function modelText(source: ExportSource): string {
  return readPackageTexts(write3mf(source))[modelName];
}

const tetrahedron: ExportSource = {
  positions: new Float32Array([0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10]),
  indices: new Uint32Array([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]),
  triangleMaterials: new Uint8Array([0, 1, 2, 1]),
  colorMode: 'multi',
  color: '#112233',
  detailColor: '#ABCDEF',
  markingColor: '#0a0B0c',
};

const core = 'http://schemas.microsoft.com/3dmanufacturing/core/2015/02';

/** The fixed lines of the model part; lines 13 and 14 hold the mesh. */
function expectedModelLines(kind: 'ball' | 'stand', bases: string[]): (string | null)[] {
  const ball = kind === 'ball';
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<model unit="millimeter" xml:lang="en-US" xmlns="${core}">`,
    `  <metadata name="Title">${ball ? 'Brivel generated ball' : 'Brivel generated ball stand'}</metadata>`,
    '  <metadata name="Application">Brivel 0.1.0</metadata>',
    '  <resources>',
    '    <basematerials id="2">',
    ...bases,
    '    </basematerials>',
    '    <object id="1" type="model" pid="2" pindex="0">',
    '      <mesh>',
    null,
    null,
    '      </mesh>',
    '    </object>',
    '  </resources>',
    '  <build><item objectid="1"/></build>',
    '</model>',
  ];
}

describe('the 3MF package', () => {
  it('holds exactly the three parts in order, each deflated, without extra fields or comments', () => {
    const before = Date.now();
    const bytes = write3mf(tetrahedron);
    const directory = readZipDirectory(bytes);
    expect(directory.entries.map((e) => e.name)).toEqual(['[Content_Types].xml', '_rels/.rels', modelName]);
    expect(directory.archiveCommentLength).toBe(0);
    for (const entry of directory.entries) {
      expect(entry).toMatchObject({ method: 8, localExtraLength: 0, centralExtraLength: 0, commentLength: 0 });
      // No data descriptor: sizes and checksums stand in the local headers.
      expect(entry.flags & 8).toBe(0);
      // Local time of the export, to the two seconds a zip entry keeps.
      expect(entry.modified.getTime()).toBeGreaterThanOrEqual(Math.floor(before / 2000) * 2000 - 2000);
      expect(entry.modified.getTime()).toBeLessThanOrEqual(Date.now());
    }
  });

  it('declares the content types and the model relationship line by line', () => {
    const texts = readPackageTexts(write3mf(tetrahedron));
    expect(texts['[Content_Types].xml']).toBe(contentTypesText);
    expect(contentTypesText.split('\n')).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
      '  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
      '  <Default Extension="model" ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/>',
      '</Types>',
    ]);
    expect(texts['_rels/.rels']).toBe(relationshipsText);
    expect(relationshipsText.split('\n')).toEqual([
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
      '  <Relationship Target="/3D/3dmodel.model" Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>',
      '</Relationships>',
    ]);
  });

  it.each([
    [
      'a ball in multicolour mode',
      tetrahedron,
      'ball',
      [
        '      <base name="Ball" displaycolor="#112233"/>',
        '      <base name="Bands and frame" displaycolor="#ABCDEF"/>',
        '      <base name="Text and logo" displaycolor="#0a0B0c"/>',
      ],
    ],
    [
      'a ball in single colour mode',
      { ...tetrahedron, colorMode: 'single' },
      'ball',
      ['      <base name="Ball" displaycolor="#112233"/>'],
    ],
    [
      'a stand',
      { ...tetrahedron, exportUpAxis: 'y' },
      'stand',
      [
        '      <base name="Stand" displaycolor="#112233"/>',
        '      <base name="Stand detail" displaycolor="#ABCDEF"/>',
        '      <base name="Text and logo" displaycolor="#0a0B0c"/>',
      ],
    ],
  ] as const)('writes the fixed lines of the model for %s', (_, source, kind, bases) => {
    const text = modelText(source);
    expect(text).not.toMatch(/\r/);
    expect(text.endsWith('</model>')).toBe(true);
    expect(text.charCodeAt(0)).toBe(0x3c);
    const lines = text.split('\n');
    const expected = expectedModelLines(kind, [...bases]);
    expect(lines).toHaveLength(expected.length);
    lines.forEach((line, i) => {
      if (expected[i] !== null) expect(line).toBe(expected[i]);
    });
    const vertexLine = lines[expected.indexOf(null)];
    const triangleLine = lines[expected.indexOf(null) + 1];
    expect(vertexLine).toMatch(/^ {8}<vertices>(<vertex x="[^"]+" y="[^"]+" z="[^"]+"\/>)*<\/vertices>$/);
    expect(triangleLine).toMatch(
      /^ {8}<triangles>(<triangle v1="\d+" v2="\d+" v3="\d+" pid="2" p1="(\d)" p2="\2" p3="\2"\/>)*<\/triangles>$/,
    );
  });

  it('writes an empty mesh with nothing between the mesh tags', () => {
    const lines = modelText({ ...tetrahedron, positions: new Float32Array(0), indices: new Uint32Array(0) }).split('\n');
    expect(lines[12]).toBe('        <vertices></vertices>');
    expect(lines[13]).toBe('        <triangles></triangles>');
  });

  it('writes each vertex once in order and each triangle with its material', () => {
    const lines = modelText(tetrahedron).split('\n');
    expect(lines[12]).toBe(
      '        <vertices><vertex x="0" y="0" z="0"/><vertex x="10" y="0" z="0"/><vertex x="0" y="10" z="0"/><vertex x="0" y="0" z="10"/></vertices>',
    );
    expect(lines[13]).toBe(
      '        <triangles>' +
        '<triangle v1="0" v2="2" v3="1" pid="2" p1="0" p2="0" p3="0"/>' +
        '<triangle v1="0" v2="1" v3="3" pid="2" p1="1" p2="1" p3="1"/>' +
        '<triangle v1="0" v2="3" v3="2" pid="2" p1="2" p2="2" p3="2"/>' +
        '<triangle v1="1" v2="2" v3="3" pid="2" p1="1" p2="1" p3="1"/>' +
        '</triangles>',
    );
  });

  it('writes vertex numbers of every size as stored', () => {
    const source = { ...tetrahedron, indices: new Uint32Array([9, 10, 99, 2147483647, 2147483648, 4294967295]) };
    expect(modelText(source).split('\n')[13]).toBe(
      '        <triangles>' +
        '<triangle v1="9" v2="10" v3="99" pid="2" p1="0" p2="0" p3="0"/>' +
        '<triangle v1="2147483647" v2="2147483648" v3="4294967295" pid="2" p1="1" p2="1" p3="1"/>' +
        '</triangles>',
    );
  });

  it.each([
    ['in multicolour mode, clamped to 2', 'multi', [0, 7, 1, 2], [0, 2, 1, 2]],
    ['with a list shorter than the triangles', 'multi', [2, 1], [2, 1, 0, 0]],
    ['with no list', 'multi', undefined, [0, 0, 0, 0]],
    ['in single colour mode, all 0', 'single', [1, 2, 1, 2], [0, 0, 0, 0]],
  ])('numbers the triangle materials %s', (_, colorMode, list, expected) => {
    const source = { ...tetrahedron, colorMode, triangleMaterials: list && new Uint8Array(list) };
    expect(Array.from(readModelMesh(parseXml(modelText(source))).materials)).toEqual(expected);
  });

  it.each([
    ['#ABCDEF', '#ABCDEF'],
    ['#a1b2c3', '#a1b2c3'],
    ['black', '#20231f'],
    ['#abc', '#20231f'],
    ['', '#20231f'],
    [undefined, '#20231f'],
    ['#12345g', '#20231f'],
    ['#1234567', '#20231f'],
    [' #123456', '#20231f'],
    ['#123456\n', '#20231f'],
  ])('writes the marking colour %j as %s', (markingColor, written) => {
    const line = modelText({ ...tetrahedron, markingColor }).split('\n')[8];
    expect(line).toBe(`      <base name="Text and logo" displaycolor="${written}"/>`);
  });

  it('falls back to the default body and detail colours', () => {
    const lines = modelText({ ...tetrahedron, color: 'green', detailColor: undefined }).split('\n');
    expect(lines[6]).toContain('displaycolor="#7fa84f"');
    expect(lines[7]).toContain('displaycolor="#f2f1ea"');
  });

  it('turns a stand to Z up and leaves the result as it was', () => {
    const positions = new Float32Array([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    const stand: ExportSource = { positions, indices: new Uint32Array([0, 1, 2]), exportUpAxis: 'y' };
    const mesh = readModelMesh(parseXml(modelText(stand)));
    expect(Array.from(mesh.positions)).toEqual([1, -3, 2, 4, -6, 5, 7, -9, 8]);
    expect(Array.from(positions)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });
});

describe('the model read back by an XML parser', () => {
  let kernel: ManifoldToplevel;
  beforeAll(async () => {
    kernel = await Module();
    kernel.setup();
  });

  /** A coloured kernel solid: a body with a detail band and a marking knob, materials by run. */
  function colouredSolid() {
    const { Manifold } = kernel;
    const body = Manifold.sphere(20, 64).asOriginal();
    const band = Manifold.cylinder(4, 21, 21, 64, true).asOriginal();
    const knob = Manifold.cube([6, 6, 6], true).translate([0, 0, 21]).asOriginal();
    const ids = [body.originalID(), band.originalID(), knob.originalID()];
    const solid = Manifold.union([body, band, knob]);
    for (const part of [body, band, knob]) part.delete();
    const mesh = solid.getMesh();
    const triangleMaterials = new Uint8Array(mesh.triVerts.length / 3);
    for (let run = 0; run < mesh.runOriginalID.length; run += 1) {
      const material = ids.indexOf(mesh.runOriginalID[run]);
      triangleMaterials.fill(material, mesh.runIndex[run] / 3, mesh.runIndex[run + 1] / 3);
    }
    const volume = solid.volume();
    solid.delete();
    return { positions: mesh.vertProperties, indices: mesh.triVerts, triangleMaterials, volume };
  }

  it('has the unit, object, counts, materials and in-range indices of the mesh', () => {
    const { volume, ...mesh } = colouredSolid();
    const source: ExportSource = { ...mesh, colorMode: 'multi', color: '#7fa84f', detailColor: '#f2f1ea', markingColor: '#20231f' };
    const document = parseXml(modelText(source));
    expect(document.doctype).toBeNull();
    const model = document.documentElement!;
    expect(model.namespaceURI).toBe(core);
    expect(model.getAttribute('unit')).toBe('millimeter');
    const objects = document.getElementsByTagName('object');
    expect(objects.length).toBe(1);
    expect(['id', 'type', 'pid', 'pindex'].map((name) => objects[0].getAttribute(name))).toEqual(['1', 'model', '2', '0']);
    const bases = Array.from(document.getElementsByTagName('base'));
    expect(bases.map((b) => [b.getAttribute('name'), b.getAttribute('displaycolor')])).toEqual([
      ['Ball', '#7fa84f'],
      ['Bands and frame', '#f2f1ea'],
      ['Text and logo', '#20231f'],
    ]);
    const read = readModelMesh(document);
    expect(read.positions.length).toBe(mesh.positions.length);
    expect(read.indices).toEqual(mesh.indices);
    expect(Array.from(read.materials)).toEqual(Array.from(mesh.triangleMaterials));
    expect(new Set(mesh.triangleMaterials)).toEqual(new Set([0, 1, 2]));
    const vertexCount = read.positions.length / 3;
    expect(read.indices.every((index) => index < vertexCount)).toBe(true);
    expect(document.getElementsByTagName('item')[0].getAttribute('objectid')).toBe('1');
    expect(volume).toBeGreaterThan(0);
  });

  it('rebuilds into a kernel solid of the same volume', () => {
    const { volume, ...mesh } = colouredSolid();
    const read = readModelMesh(parseXml(modelText({ ...mesh, colorMode: 'multi' })));
    // Six decimals can move a coordinate by one float step, so compare with a tolerance.
    const rebuilt = new kernel.Manifold(
      new kernel.Mesh({ numProp: 3, vertProperties: new Float32Array(read.positions), triVerts: read.indices }),
    );
    try {
      expect(rebuilt.status()).toBe('NoError');
      expect(rebuilt.volume()).toBeCloseTo(volume, 2);
      expect(meshVolume(read.positions, read.indices) / volume).toBeCloseTo(1, 6);
    } finally {
      rebuilt.delete();
    }
  });
});

describe('formatModelNumber', () => {
  it.each([
    [1, '1'],
    [0, '0'],
    [-0, '0'],
    [100, '100'],
    [12.5, '12.5'],
    [Math.fround(35.7), '35.700001'],
    [0.0078125, '0.007813'],
    [-0.0078125, '-0.007813'],
    [-0.0000001, '-0'],
    [5e-7, '0'],
    [2.9999999, '3'],
    [-40.25, '-40.25'],
    [0.1, '0.1'],
    [1e21, '1000000000000000000000'],
    [-(2 ** 70), '-1180591620717411303424'],
    [Number.NaN, '0'],
    [Number.POSITIVE_INFINITY, '0'],
    [Number.NEGATIVE_INFINITY, '0'],
  ])('writes %d as %s', (value, text) => {
    expect(formatModelNumber(value)).toBe(text);
  });

  it('is what the model holds for every 32-bit coordinate, ties and large values included', () => {
    const values: number[] = [];
    let seed = 12345;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let i = 0; i < 6000; i += 1) {
      values.push(Math.fround((random() - 0.5) * 400)); // typical millimetres
      values.push(Math.fround(Math.floor((random() - 0.5) * 40000) / 128)); // exact ties at the sixth decimal
      values.push(Math.fround((random() - 0.5) * 2e-5)); // around the last decimal
    }
    values.push(0, -0, 999999999.9, -999999999.9, 1e9, 3.4e38, -1.5e10, 1e-45, -1e-45, Number.NaN, Number.POSITIVE_INFINITY);
    const positions = new Float32Array(values.length + ((3 - (values.length % 3)) % 3));
    positions.set(values);
    const text = new TextDecoder().decode(modelBytes({ positions, indices: new Uint32Array(0) }));
    const written = Array.from(text.matchAll(/ [xyz]="([^"]*)"/g), (match) => match[1]);
    expect(written).toEqual(Array.from(positions, formatModelNumber));
  });
});
