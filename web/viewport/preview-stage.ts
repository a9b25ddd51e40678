// The preview's WebGL scene: renderer, camera, orbit controls, lights, floor and the model group.
import {
  ACESFilmicToneMapping,
  AmbientLight,
  DirectionalLight,
  GridHelper,
  Group,
  HemisphereLight,
  Light,
  Mesh,
  PCFShadowMap,
  PerspectiveCamera,
  PlaneGeometry,
  Scene,
  ShadowMaterial,
  SRGBColorSpace,
  WebGLRenderer,
  type Material,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { frameModel, type ModelFraming } from './framing';
import { buildPreviewMesh, meshBounds, releaseModel, type PreviewSource } from './preview-model';
import {
  accentLights,
  ambientLight,
  cameraSettings,
  floorGrid,
  hemisphereLight,
  keyLight,
  orbitSettings,
  rendererSettings,
  shadowFloor,
} from './scene-constants';
import { thumbnailFromSurface } from './thumbnail';

export class PreviewStage {
  readonly renderer: WebGLRenderer;
  readonly scene = new Scene();
  readonly camera: PerspectiveCamera;
  readonly controls: OrbitControls;
  readonly grid: GridHelper;
  readonly shadowFloor: Mesh<PlaneGeometry, ShadowMaterial>;
  readonly model = new Group();
  /** The framing of the model shown, or null before the first one. */
  framing: ModelFraming | null = null;

  private readonly element: HTMLElement;
  private readonly resizeObserver: ResizeObserver;
  /** The pending display frame, 0 while none is requested. */
  private frame = 0;
  /** Something changed since the picture on the surface was drawn. */
  private stale = true;
  /** The camera moved in the last frame, so the orbit may still be coasting. */
  private moving = false;
  /** A pointer or wheel gesture on the controls is in progress. */
  private interacting = false;
  /** The client size the surface was last set to. */
  private size = { width: -1, height: -1 };
  private disposed = false;

  constructor(element: HTMLElement) {
    this.element = element;

    const renderer = new WebGLRenderer({ antialias: true, alpha: true, powerPreference: 'high-performance' });
    renderer.setClearColor(rendererSettings.clearColor, rendererSettings.clearAlpha);
    renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, rendererSettings.maxPixelRatio));
    renderer.outputColorSpace = SRGBColorSpace;
    renderer.toneMapping = ACESFilmicToneMapping;
    renderer.toneMappingExposure = rendererSettings.toneMappingExposure;
    renderer.shadowMap.enabled = true;
    renderer.shadowMap.type = PCFShadowMap;
    this.renderer = renderer;

    const camera = new PerspectiveCamera(cameraSettings.fieldOfView, 1, cameraSettings.near, cameraSettings.far);
    camera.position.set(...cameraSettings.initialPosition);
    camera.lookAt(0, 0, 0);
    this.camera = camera;

    const controls = new OrbitControls(camera, renderer.domElement);
    controls.enablePan = false;
    controls.enableDamping = true;
    controls.dampingFactor = orbitSettings.dampingFactor;
    controls.minDistance = orbitSettings.minDistance;
    controls.maxDistance = orbitSettings.maxDistance;
    controls.target.set(0, 0, 0);
    controls.update();
    // Frames are drawn only while something can change the picture. The controls report every
    // camera move, and a gesture keeps the frames coming until its damping has run out.
    controls.addEventListener('change', this.invalidate);
    controls.addEventListener('start', this.onGestureStart);
    controls.addEventListener('end', this.onGestureEnd);
    this.controls = controls;

    this.scene.add(new AmbientLight(ambientLight.color, ambientLight.intensity));
    this.scene.add(new HemisphereLight(hemisphereLight.sky, hemisphereLight.ground, hemisphereLight.intensity));

    const key = new DirectionalLight(keyLight.color, keyLight.intensity);
    key.position.set(...keyLight.position);
    key.castShadow = true;
    const shadow = key.shadow;
    shadow.mapSize.set(keyLight.shadow.mapSize, keyLight.shadow.mapSize);
    shadow.radius = keyLight.shadow.radius;
    shadow.bias = keyLight.shadow.bias;
    const extent = keyLight.shadow.extent;
    Object.assign(shadow.camera, { left: -extent, right: extent, top: extent, bottom: -extent });
    shadow.camera.near = keyLight.shadow.near;
    shadow.camera.far = keyLight.shadow.far;
    shadow.camera.updateProjectionMatrix();
    this.scene.add(key);
    for (const light of accentLights) {
      const directional = new DirectionalLight(light.color, light.intensity);
      const [x, y, z] = light.position;
      directional.position.set(x, y, z);
      this.scene.add(directional);
    }

    const grid = new GridHelper(floorGrid.size, floorGrid.divisions, floorGrid.centerLineColor, floorGrid.lineColor);
    const gridMaterial = grid.material as Material;
    gridMaterial.transparent = true;
    gridMaterial.opacity = floorGrid.opacity;
    grid.position.y = floorGrid.initialHeight;
    this.grid = grid;
    this.scene.add(grid);

    const floor = new Mesh(
      new PlaneGeometry(shadowFloor.size, shadowFloor.size),
      new ShadowMaterial({ color: shadowFloor.color, opacity: shadowFloor.opacity }),
    );
    floor.rotation.x = -Math.PI / 2;
    floor.position.y = shadowFloor.initialHeight;
    floor.receiveShadow = true;
    this.shadowFloor = floor;
    this.scene.add(floor);

    this.scene.add(this.model);

    element.appendChild(renderer.domElement);
    // A restored context and a page shown again both need the picture drawn afresh.
    renderer.domElement.addEventListener('webglcontextrestored', this.invalidate);
    document.addEventListener('visibilitychange', this.onVisibilityChange);
    this.resizeObserver = new ResizeObserver(() => this.fitToElement());
    this.resizeObserver.observe(element);
    this.fitToElement();
  }

  /**
   * No display frame is requested: the picture on the surface is the current one, and the camera
   * stays where it is until something (input, a new model, a resize) asks for a frame again.
   */
  get atRest(): boolean {
    return this.frame === 0;
  }

  /** Asks for the scene to be drawn at the next display frame. */
  readonly invalidate = (): void => {
    this.stale = true;
    this.requestFrame();
  };

  /** Replaces the model with one built from the result and frames it. */
  show(source: PreviewSource, accentColor: string): void {
    if (this.disposed) return;
    const mesh = buildPreviewMesh(source, accentColor);
    // Prepare the new materials while the old model still holds their shader programs: the
    // programs are shared then, instead of being dropped with the old materials and rebuilt.
    this.renderer.compile(mesh, this.camera, this.scene);
    releaseModel(this.model);
    this.model.add(mesh);

    const framing = frameModel(meshBounds(mesh));
    this.framing = framing;
    this.grid.position.y = framing.gridHeight;
    this.shadowFloor.position.y = framing.shadowFloorHeight;
    const { center, cameraPosition } = framing;
    // Let an orbit still coasting from the user's last drag run out here, so that it cannot
    // carry the new framing away over the next frames.
    this.controls.enableDamping = false;
    this.controls.update();
    this.controls.enableDamping = true;
    this.camera.position.set(cameraPosition.x, cameraPosition.y, cameraPosition.z);
    this.camera.lookAt(center.x, center.y, center.z);
    this.controls.target.set(center.x, center.y, center.z);
    this.controls.update();
    this.invalidate();
  }

  captureThumbnail(): string | null {
    if (this.disposed || this.model.children.length === 0) return null;
    // The drawing surface is not kept between frames: draw it afresh right before copying it.
    this.draw();
    return thumbnailFromSurface(this.renderer.domElement);
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    cancelAnimationFrame(this.frame);
    this.frame = 0;
    this.resizeObserver.disconnect();
    document.removeEventListener('visibilitychange', this.onVisibilityChange);
    this.renderer.domElement.removeEventListener('webglcontextrestored', this.invalidate);
    this.controls.removeEventListener('change', this.invalidate);
    this.controls.removeEventListener('start', this.onGestureStart);
    this.controls.removeEventListener('end', this.onGestureEnd);
    this.controls.dispose();
    releaseModel(this.model);
    this.grid.dispose();
    this.shadowFloor.geometry.dispose();
    this.shadowFloor.material.dispose();
    this.scene.traverse((object) => {
      if (object instanceof Light) object.dispose();
    });
    this.renderer.dispose();
    this.renderer.forceContextLoss();
    this.renderer.domElement.remove();
    this.scene.clear();
  }

  private fitToElement(): void {
    if (this.disposed) return;
    const width = this.element.clientWidth;
    const height = this.element.clientHeight;
    // Setting the size clears the surface, even to the same size.
    if (width === this.size.width && height === this.size.height) return;
    this.size = { width, height };
    this.renderer.setSize(width, height);
    this.camera.aspect = width / Math.max(1, height);
    this.camera.updateProjectionMatrix();
    // Size changes are reported after this frame's callbacks have run: draw now, or the page
    // would show the cleared surface until the next frame.
    this.draw();
  }

  private draw(): void {
    this.stale = false;
    this.renderer.render(this.scene, this.camera);
  }

  private requestFrame(): void {
    if (this.disposed || this.frame !== 0) return;
    this.frame = requestAnimationFrame(this.tick);
  }

  private readonly onGestureStart = (): void => {
    this.interacting = true;
    this.requestFrame();
  };

  private readonly onGestureEnd = (): void => {
    this.interacting = false;
    this.requestFrame();
  };

  private readonly onVisibilityChange = (): void => {
    if (document.visibilityState === 'visible') this.invalidate();
  };

  private readonly tick = (): void => {
    this.frame = 0;
    if (this.disposed) return;
    const wasMoving = this.moving;
    // Applies the damping; true while the camera still moves.
    this.moving = this.controls.update();
    // The frame after the last move is drawn too: the controls still nudge the camera by less
    // than they report as a move.
    if (this.stale || this.moving || wasMoving) this.draw();
    if (this.moving || this.interacting) this.requestFrame();
  };
}
