/**
 * Loading the Manifold kernel: once per worker (or Node process), the
 * outcome stored, success or failure alike.
 */
import Module from 'manifold-3d';
import type { ManifoldToplevel } from 'manifold-3d';

export type MeshKernel = ManifoldToplevel;

type Imports = WebAssembly.Imports;
type Receive = (instance: WebAssembly.Instance, module?: WebAssembly.Module) => void;

let stored: Promise<MeshKernel> | undefined;
let loaded: MeshKernel | undefined;
const memories = new WeakMap<MeshKernel, WebAssembly.Memory>();

/**
 * The ready kernel. The first call starts the load; every call, later
 * ones included, waits for that same stored result, and a failed load
 * keeps failing with the same error.
 */
export function loadMeshKernel(): Promise<MeshKernel> {
  stored ??= startLoad().then((kernel) => (loaded = kernel));
  return stored;
}

/**
 * Whether the kernel's own code trapped: an access outside its memory, an
 * unreachable instruction or an abort, which WebAssembly raises as a
 * runtime error (also when it is the cause of the error raised).
 */
export function isKernelTrap(error: unknown): boolean {
  for (let value = error, depth = 0; value instanceof Error && depth < 8; value = value.cause, depth += 1) {
    if (value instanceof WebAssembly.RuntimeError) return true;
  }
  return false;
}

/**
 * Gives up the stored kernel after its code trapped: the trap left its
 * memory with half-done work (allocations never freed, structures half
 * written), so the next `loadMeshKernel` loads a fresh instance rather
 * than build on it. A kernel other than the stored one is left alone.
 */
export function retireMeshKernel(kernel: MeshKernel): void {
  if (loaded !== kernel) return;
  loaded = undefined;
  stored = undefined;
}

/** Bytes of linear memory the kernel holds; it grows with live solids and never shrinks. */
export function kernelHeapBytes(kernel: MeshKernel): number {
  return memories.get(kernel)?.buffer.byteLength ?? 0;
}

async function startLoad(): Promise<MeshKernel> {
  const source = runsInNode() ? await nodeWasmBytes() : await pageWasmUrl();
  let memory: WebAssembly.Memory | undefined;
  // The loader's instantiateWasm hook has no failure channel, so a failed
  // compile would leave its promise pending for ever: race it against ours.
  let fail!: (error: unknown) => void;
  const failure = new Promise<never>((_, reject) => (fail = reject));
  const instantiateWasm = (imports: Imports, receive: Receive) => {
    instantiate(source, imports).then((result) => {
      memory = Object.values(result.instance.exports).find(
        (value): value is WebAssembly.Memory => value instanceof WebAssembly.Memory,
      );
      receive(result.instance, result.module);
    }, fail);
    return {};
  };
  // The package's typings name only locateFile; instantiateWasm is the loader's standard hook.
  const factory = Module as unknown as (options: { instantiateWasm: typeof instantiateWasm }) => Promise<MeshKernel>;
  const kernel = await Promise.race([factory({ instantiateWasm }), failure]);
  kernel.setup();
  if (memory) memories.set(kernel, memory);
  return kernel;
}

/**
 * Bytes compile directly. An address compiles while it streams; when that
 * fails (a server that does not label the file as wasm, say) the fully
 * fetched bytes are compiled instead.
 */
async function instantiate(source: string | ArrayBuffer, imports: Imports): Promise<WebAssembly.WebAssemblyInstantiatedSource> {
  if (typeof source !== 'string') return WebAssembly.instantiate(source, imports);
  const fetchBytes = async () => {
    const response = await fetch(source, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`Could not load the geometry kernel (${response.status}).`);
    return WebAssembly.instantiate(await response.arrayBuffer(), imports);
  };
  if (typeof WebAssembly.instantiateStreaming !== 'function') return fetchBytes();
  try {
    return await WebAssembly.instantiateStreaming(fetch(source, { credentials: 'same-origin' }), imports);
  } catch {
    return fetchBytes();
  }
}

function runsInNode(): boolean {
  const proc = (globalThis as { process?: { versions?: { node?: string } } }).process;
  return typeof proc?.versions?.node === 'string';
}

async function pageWasmUrl(): Promise<string> {
  // Vite emits the wasm as a hashed asset and hands back its address.
  const asset = await import('manifold-3d/manifold.wasm?url');
  return asset.default;
}

async function nodeWasmBytes(): Promise<ArrayBuffer> {
  // Kept out of the page bundle: these specifiers only resolve in Node.
  const moduleName = 'node:module';
  const fsName = 'node:fs/promises';
  const { createRequire } = (await import(/* @vite-ignore */ moduleName)) as typeof import('node:module');
  const { readFile } = (await import(/* @vite-ignore */ fsName)) as typeof import('node:fs/promises');
  const path = createRequire(import.meta.url).resolve('manifold-3d/manifold.wasm');
  const bytes = await readFile(path);
  return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
}

const statusTexts: Record<string, string> = {
  NonFiniteVertex: 'Non-finite vertex',
  NotManifold: 'Not manifold',
  VertexOutOfBounds: 'Vertex index out of bounds',
  PropertiesWrongLength: 'Properties have wrong length',
  MissingPositionProperties: 'Less than three properties',
  MergeVectorsDifferentLengths: 'Merge vectors have different lengths',
  MergeIndexOutOfBounds: 'Merge index out of bounds',
  TransformWrongLength: 'Transform vector has wrong length',
  RunIndexWrongLength: 'Run index vector has wrong length',
  FaceIDWrongLength: 'Face ID vector has wrong length',
  InvalidConstruction: 'Manifold constructed with invalid parameters',
  ResultTooLarge: 'Result exceeds maximum size',
  InvalidTangents: 'Invalid halfedge tangents',
};

/** The user-facing description of a kernel status word; words not in the table (`Cancelled` among them) are "Unknown error". */
export function kernelStatusText(status: string): string {
  return Object.hasOwn(statusTexts, status) ? statusTexts[status] : 'Unknown error';
}
