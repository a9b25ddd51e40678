// The shown model: one indexed mesh from a result's preview arrays, three materials, draw ranges.
import { BufferAttribute, BufferGeometry, DoubleSide, Mesh, MeshStandardMaterial, Vector3, type Group } from 'three';
import type { ModelBounds } from './framing';
import type { GenerationResult } from '../../worker/protocol';
import { materialColors, materialRanges } from './model-layout';
import { modelMaterial } from './scene-constants';

/** The parts of a generation result the preview reads. */
export type PreviewSource = Pick<
  GenerationResult,
  | 'previewPositions'
  | 'previewNormals'
  | 'previewIndices'
  | 'previewTriangleMaterials'
  | 'color'
  | 'detailColor'
  | 'markingColor'
  | 'colorMode'
>;

export function buildPreviewMesh(source: PreviewSource, accentColor: string): Mesh {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new BufferAttribute(source.previewPositions, 3));
  geometry.setAttribute('normal', new BufferAttribute(source.previewNormals, 3));
  geometry.setIndex(new BufferAttribute(source.previewIndices, 1));
  const triangleCount = Math.floor(source.previewIndices.length / 3);
  for (const range of materialRanges(source.previewTriangleMaterials, triangleCount)) {
    geometry.addGroup(range.start, range.count, range.material);
  }
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  const materials = materialColors(source, accentColor).map(
    (color) => new MeshStandardMaterial({ color, side: DoubleSide, ...modelMaterial }),
  );
  const mesh = new Mesh(geometry, materials);
  mesh.castShadow = true;
  mesh.receiveShadow = true;
  return mesh;
}

export function meshBounds(mesh: Mesh): ModelBounds {
  const box = mesh.geometry.boundingBox;
  const sphere = mesh.geometry.boundingSphere;
  const hasBox = box !== null && !box.isEmpty();
  return {
    radius: sphere ? sphere.radius : null,
    center: hasBox ? box.getCenter(new Vector3()) : null,
    lowestY: hasBox ? box.min.y : null,
  };
}

/** Releases the geometry and materials of every mesh in the group and empties it. */
export function releaseModel(group: Group): void {
  for (const child of group.children) {
    if (child instanceof Mesh) {
      child.geometry.dispose();
      const materials = Array.isArray(child.material) ? child.material : [child.material];
      for (const material of materials) material.dispose();
    }
  }
  group.clear();
}
