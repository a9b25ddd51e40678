// The editor's left column: colours for every design, the ball's sections (or the stand panel) and
// the mesh quality. It holds no state: it shows `parameters` and hands every change to the App.
import { Circle, CircleDot, Hexagon, Sparkles, Triangle } from 'lucide-react';
import { ColorInput } from '../controls/ColorInput';
import { formatNumber, tidyNumber } from '../controls/formatNumber';
import { HelpTooltip } from '../controls/HelpTooltip';
import { RangeField } from '../controls/RangeField';
import { SegmentedControl, type SegmentedOption } from '../controls/SegmentedControl';
import type {
  BodyMode,
  ColorMode,
  DesignParameters,
  MeshQuality,
  ParameterKey,
  PatternEffect,
  SeamOperation,
  SeamPattern,
  SeamProfile,
  SurfacePattern,
} from '../model/parameters';
import { builtCellFrequency, builtDensity, keychainOffsetMax, keychainRingRadii } from '../model/built-values';
import {
  approxCellSize,
  cellCount,
  featureCount,
  footballPanelCount,
  isCellPattern,
  isFootballCells,
  patternOptions,
  type PatternIcon,
} from '../model/rules';
import { seamWidthMax, sizeLabel } from '../model/size-labels';
import {
  colorModeOptions,
  effectOptions,
  keychainOptions,
  modeOptions,
  qualityOptions,
  seamOperationOptions,
  seamPatternOptions,
  seamProfileOptions,
} from './options';
import { CustomBandEditor } from './CustomBandEditor';
import { MarkingsPanel } from './MarkingsPanel';
import { GroupHeading, SectionLabel } from './PanelHeadings';
import type { NoticeHandler } from '../notices';
import { StandPanel } from './StandPanel';
import { storedText } from './stored-text';

export {
  colorModeOptions,
  effectOptions,
  keychainOptions,
  modeOptions,
  qualityOptions,
  seamOperationOptions,
  seamPatternOptions,
  seamProfileOptions,
} from './options';

/** The App's one-key update: a new record equal to the latest one with `key` set. */
export type UpdateParameter = <K extends ParameterKey>(key: K, value: DesignParameters[K]) => void;

export interface ControlPanelProps {
  parameters: DesignParameters;
  onUpdate: UpdateParameter;
  onModeChange: (mode: BodyMode) => void;
  onPatternChange: (pattern: SurfacePattern) => void;
  onSeamPatternChange: (seamPattern: SeamPattern) => void;
  onNotice: NoticeHandler;
}

const patternIcons: Record<PatternIcon, typeof Circle> = {
  circle: Circle,
  triangle: Triangle,
  hexagon: Hexagon,
  'circle-dot': CircleDot,
  sparkles: Sparkles,
};

/** The pattern choices of a mode with their glyphs. */
export function patternChoices(mode: BodyMode): SegmentedOption[] {
  return patternOptions(mode).map(({ value, label, icon, iconSize, disabled }) => {
    const Icon = patternIcons[icon];
    return { value, label, disabled, icon: <Icon size={iconSize} /> };
  });
}

interface Swatch {
  key: 'ballColor' | 'detailColor' | 'markingColor';
  ariaLabel: string;
  caption: string;
}

function ModelColors({ parameters, onUpdate }: Pick<ControlPanelProps, 'parameters' | 'onUpdate'>) {
  const stand = parameters.designKind === 'stand';
  const single = parameters.colorMode === 'single';
  const swatches: Swatch[] = [{ key: 'ballColor', ariaLabel: 'Ball color', caption: stand ? 'Stand' : 'Ball' }];
  if (!stand && !single) swatches.push({ key: 'detailColor', ariaLabel: 'Bands and frame color', caption: 'Bands' });
  if (!single) swatches.push({ key: 'markingColor', ariaLabel: 'Text and logo color', caption: stand ? 'Text' : 'Text/logo' });
  const gridClass = ['model-color-grid', stand && 'stand-colors', single && 'single-color'].filter(Boolean).join(' ');
  return (
    <section className="panel-section model-color-section">
      <SectionLabel title="Model colors" />
      <SegmentedControl
        label="Model colors"
        value={parameters.colorMode}
        options={colorModeOptions}
        onChange={(value) => onUpdate('colorMode', value as ColorMode)}
      />
      <div className={gridClass}>
        {swatches.map((swatch) => {
          // Colours are taken as stored: whatever is there shows as text rather than breaking the panel.
          const color = storedText(parameters[swatch.key]);
          return (
            <label key={swatch.key}>
              <ColorInput label={swatch.ariaLabel} value={color} onChange={(picked) => onUpdate(swatch.key, picked)} />
              <span>
                <strong>{swatch.caption}</strong>
                <small>{color.toUpperCase()}</small>
              </span>
            </label>
          );
        })}
      </div>
      <p>
        {single ? 'One material for straightforward TPU printing.' : '3MF keeps separate ball, band and marking colors.'}
        {' STL stores geometry only.'}
      </p>
    </section>
  );
}

function Structure({ parameters, onModeChange }: Pick<ControlPanelProps, 'parameters' | 'onModeChange'>) {
  return (
    <section className="panel-section">
      <SectionLabel title="Structure">
        <HelpTooltip label="Structure">
          <p>
            <strong>Solid</strong> creates a completely filled ball.
          </p>
          <p>
            <strong>Hollow shell</strong> creates a closed ball with controlled wall thickness.
          </p>
          <p>
            <strong>Perforated</strong> cuts triangles, hexagons or circles through the shell.
          </p>
          <p>
            <strong>Airless lattice</strong> builds an open printable network.
          </p>
        </HelpTooltip>
      </SectionLabel>
      <SegmentedControl
        label="Structure"
        value={parameters.mode}
        options={modeOptions}
        columns={2}
        onChange={(value) => onModeChange(value as BodyMode)}
      />
    </section>
  );
}

function Pattern({ parameters, onUpdate, onPatternChange }: Pick<ControlPanelProps, 'parameters' | 'onUpdate' | 'onPatternChange'>) {
  const { mode, pattern } = parameters;
  return (
    <section className="panel-section">
      <SectionLabel title="Pattern">
        <HelpTooltip label="Surface pattern">
          <p>Surface patterns may be raised, grooved, or cut through a perforated shell.</p>
          <p>
            Choose <strong>None</strong> for a clean sport-ball surface with seams only.
          </p>
          <p>Hexagons and triangles are generated from one shared geodesic grid. Adjacent cells always use the same edge.</p>
          <p>A closed hexagonal sphere necessarily includes twelve pentagons. Football uses its own exact 32-panel layout.</p>
          <p>
            For a seamless grid, diameter and cell count determine the physical cell size together. The approximate size is
            shown beside the count control.
          </p>
        </HelpTooltip>
      </SectionLabel>
      <SegmentedControl
        label="Pattern"
        value={pattern}
        options={patternChoices(mode)}
        columns={2}
        onChange={(value) => onPatternChange(value as SurfacePattern)}
      />
      {pattern !== 'none' && (mode === 'solid' || mode === 'shell') && (
        <div className="sub-control">
          <span className="mini-label">Operation</span>
          <SegmentedControl
            label="Operation"
            value={parameters.effect}
            options={effectOptions}
            onChange={(value) => onUpdate('effect', value as PatternEffect)}
          />
        </div>
      )}
    </section>
  );
}

function Dimensions({ parameters, onUpdate }: Pick<ControlPanelProps, 'parameters' | 'onUpdate'>) {
  const { mode, pattern, diameter } = parameters;
  const rugby = parameters.shape === 'rugby';
  const patterned = pattern !== 'none';
  const reliefMode = mode === 'solid' || mode === 'shell';
  const pointFeatures = pattern === 'dots' || pattern === 'spikes';
  const ratio = parameters.rugbyAspectRatio;
  // The counts and sizes shown are those of what is built, also for stored values off the slider's grid.
  const cells = { ...parameters, cellFrequency: builtCellFrequency(parameters.cellFrequency) };
  const features = { ...parameters, density: builtDensity(parameters.density) };
  return (
    <section className="panel-section parameter-stack">
      <SectionLabel title="Dimensions" />
      <RangeField
        label={sizeLabel(parameters, 'diameter')}
        value={diameter}
        min={20}
        max={240}
        step={1}
        unit="mm"
        onChange={(value) => onUpdate('diameter', value)}
      />
      {rugby && (
        <RangeField
          label={sizeLabel(parameters, 'rugbyAspectRatio')}
          value={ratio}
          min={1.2}
          max={1.8}
          step={0.01}
          hint={`≈ ${formatNumber(diameter / ratio, 1)} mm wide`}
          displayValue={`1:${formatNumber(ratio, 2)}`}
          onChange={(value) => onUpdate('rugbyAspectRatio', value)}
        />
      )}
      {(mode === 'shell' || mode === 'perforated') && (
        <RangeField
          label={sizeLabel(parameters, 'wallThickness')}
          value={parameters.wallThickness}
          min={0.6}
          max={8}
          step={0.1}
          unit="mm"
          hint="radial"
          onChange={(value) => onUpdate('wallThickness', value)}
        />
      )}
      {patterned && (
        <RangeField
          label={sizeLabel(parameters, 'featureWidth')}
          value={parameters.featureWidth}
          min={0.6}
          max={10}
          step={0.1}
          unit="mm"
          onChange={(value) => onUpdate('featureWidth', value)}
        />
      )}
      {isFootballCells(parameters) ? (
        <div className="read-only-parameter">
          <span>
            Panel count
            <small>classic football layout</small>
          </span>
          <strong>{footballPanelCount}</strong>
        </div>
      ) : (
        isCellPattern(parameters) && (
          <RangeField
            label="Cell count"
            value={cells.cellFrequency}
            // Hexagons are chosen from 2 on; a design that holds 1 (from triangles) shows it where it is.
            min={pattern === 'hexagons' ? Math.min(2, cells.cellFrequency) : 1}
            max={8}
            step={1}
            hint={`≈ ${formatNumber(approxCellSize(cells), 1)} mm each`}
            displayValue={String(cellCount(cells))}
            onChange={(value) => onUpdate('cellFrequency', value)}
          />
        )
      )}
      {patterned && reliefMode && (
        <RangeField
          label={sizeLabel(parameters, 'featureHeight')}
          value={parameters.featureHeight}
          min={0.2}
          max={8}
          step={0.1}
          unit="mm"
          onChange={(value) => onUpdate('featureHeight', value)}
        />
      )}
      {pointFeatures && (
        <RangeField
          label={mode === 'perforated' ? 'Hole count' : 'Feature count'}
          value={features.density}
          min={1}
          max={3}
          step={1}
          hint="evenly distributed"
          displayValue={String(featureCount(features))}
          onChange={(value) => onUpdate('density', value)}
        />
      )}
    </section>
  );
}

/**
 * The keychain sliders' bounds and shown hole value for the stored outer and hole diameters. The hole
 * shown is the one the loop is built with.
 */
export function keychainRanges(outer: number, hole: number) {
  return {
    holeMax: Math.max(3, outer - 2),
    shownHole: tidyNumber(2 * keychainRingRadii(outer, hole).hole),
    offsetMin: -Math.min(8, 0.55 * outer),
    offsetMax: keychainOffsetMax(outer, hole),
  };
}

function Keychain({ parameters, onUpdate }: Pick<ControlPanelProps, 'parameters' | 'onUpdate'>) {
  const outer = parameters.keychainOuterDiameter;
  const ranges = keychainRanges(outer, parameters.keychainHoleDiameter);
  return (
    <section className="panel-section parameter-stack">
      <SectionLabel title="Keychain">
        <HelpTooltip label="Keychain loop">
          <p>Adds a printable loop directly to the outside of the finished model. The ball size itself stays unchanged.</p>
          <p>
            Surface offset sinks the loop into the ball or moves it outward. Rotation turns its plane around the attachment
            axis, while profile roundness changes the loop from a square to a circular cross-section.
          </p>
        </HelpTooltip>
      </SectionLabel>
      <SegmentedControl
        label="Keychain"
        value={parameters.keychainEnabled ? 'on' : 'off'}
        options={keychainOptions}
        onChange={(value) => onUpdate('keychainEnabled', value === 'on')}
      />
      {parameters.keychainEnabled && (
        <div className="sub-control keychain-controls">
          <RangeField
            label={sizeLabel(parameters, 'keychainOuterDiameter')}
            value={outer}
            min={6}
            max={24}
            step={0.5}
            unit="mm"
            onChange={(value) => onUpdate('keychainOuterDiameter', value)}
          />
          <RangeField
            label={sizeLabel(parameters, 'keychainHoleDiameter')}
            value={ranges.shownHole}
            builtValue
            min={2.5}
            max={ranges.holeMax}
            step={0.5}
            unit="mm"
            onChange={(value) => onUpdate('keychainHoleDiameter', value)}
          />
          <RangeField
            label={sizeLabel(parameters, 'keychainSurfaceOffset')}
            value={parameters.keychainSurfaceOffset}
            min={ranges.offsetMin}
            max={ranges.offsetMax}
            step={0.1}
            unit="mm"
            hint="negative sinks it into the ball"
            onChange={(value) => onUpdate('keychainSurfaceOffset', value)}
          />
          <RangeField
            label="Profile roundness"
            value={parameters.keychainRoundness}
            min={0}
            max={100}
            step={1}
            unit="%"
            hint="square to circular cross-section"
            onChange={(value) => onUpdate('keychainRoundness', value)}
          />
          <RangeField
            label="Loop rotation"
            value={parameters.keychainRotation}
            min={-180}
            max={180}
            step={1}
            unit="°"
            hint="around the attachment axis"
            onChange={(value) => onUpdate('keychainRotation', value)}
          />
        </div>
      )}
    </section>
  );
}

function SportDetailing({
  parameters,
  onUpdate,
  onSeamPatternChange,
  onNotice,
}: Pick<ControlPanelProps, 'parameters' | 'onUpdate' | 'onSeamPatternChange' | 'onNotice'>) {
  const { seamPattern } = parameters;
  return (
    <section className="panel-section">
      <SectionLabel title="Sport detailing">
        <HelpTooltip label="Sport lines">
          <p>Add the real panel or seam layout for tennis, football, basketball, volleyball, or baseball.</p>
          <p>
            On an airless ball, <strong>Inset</strong> moves the structural line toward the center and <strong>Raised</strong>{' '}
            moves it outward. Both remain connected to the lattice.
          </p>
          <p>Tennis and basketball include an editable curvature control for changing the bend of their sport lines.</p>
          <p>
            <strong>Custom</strong> lets you add up to eight closed bands and position and bend every one independently.
          </p>
        </HelpTooltip>
      </SectionLabel>
      <SegmentedControl
        label="Sport detailing"
        value={seamPattern}
        options={seamPatternOptions}
        columns={2}
        onChange={(value) => onSeamPatternChange(value as SeamPattern)}
      />
      {seamPattern !== 'none' && (
        <div className="seam-parameters">
          {seamPattern === 'custom' && (
            <CustomBandEditor
              bands={parameters.customBands}
              onChange={(bands) => onUpdate('customBands', bands)}
              onNotice={onNotice}
            />
          )}
          <span className="mini-label">Band position</span>
          <SegmentedControl
            label="Band position"
            value={parameters.seamOperation}
            options={seamOperationOptions}
            onChange={(value) => onUpdate('seamOperation', value as SeamOperation)}
          />
          <span className="mini-label">Band profile</span>
          <SegmentedControl
            label="Band profile"
            value={parameters.seamProfile}
            options={seamProfileOptions}
            onChange={(value) => onUpdate('seamProfile', value as SeamProfile)}
          />
          <RangeField
            label={sizeLabel(parameters, 'seamWidth')}
            value={parameters.seamWidth}
            min={0.6}
            max={seamWidthMax(parameters.diameter)}
            step={0.1}
            unit="mm"
            onChange={(value) => onUpdate('seamWidth', value)}
          />
          {seamPattern === 'baseball' && (
            <>
              <RangeField
                label="Stitch density"
                value={parameters.baseballStitchDensity}
                min={18}
                max={96}
                step={1}
                onChange={(value) => onUpdate('baseballStitchDensity', value)}
              />
              <RangeField
                label={sizeLabel(parameters, 'baseballStitchThickness')}
                value={parameters.baseballStitchThickness}
                min={0.3}
                max={2}
                step={0.1}
                unit="mm"
                onChange={(value) => onUpdate('baseballStitchThickness', value)}
              />
            </>
          )}
          {(seamPattern === 'tennis' || seamPattern === 'basketball') && (
            <RangeField
              label="Band curvature"
              value={parameters.seamCurvature}
              min={0}
              max={100}
              step={1}
              unit="%"
              hint="shape"
              onChange={(value) => onUpdate('seamCurvature', value)}
            />
          )}
          <RangeField
            label={sizeLabel(parameters, 'seamDepth')}
            value={parameters.seamDepth}
            min={0.2}
            max={4}
            step={0.1}
            unit="mm"
            onChange={(value) => onUpdate('seamDepth', value)}
          />
        </div>
      )}
    </section>
  );
}

function MeshQualitySection({ parameters, onUpdate }: Pick<ControlPanelProps, 'parameters' | 'onUpdate'>) {
  return (
    <section className="panel-section">
      <SectionLabel title="Mesh quality" />
      <SegmentedControl
        label="Mesh quality"
        value={parameters.quality}
        options={qualityOptions}
        onChange={(value) => onUpdate('quality', value as MeshQuality)}
      />
    </section>
  );
}

export function ControlPanel(props: ControlPanelProps) {
  const { parameters, onUpdate } = props;
  const stand = parameters.designKind === 'stand';
  return (
    <aside className="control-panel">
      <ModelColors parameters={parameters} onUpdate={onUpdate} />
      {stand ? (
        <StandPanel parameters={parameters} onUpdate={onUpdate} />
      ) : (
        <>
          <GroupHeading title="Ball" subtitle="Structure, pattern & dimensions" />
          <Structure {...props} />
          <Pattern {...props} />
          <Dimensions {...props} />
          <Keychain {...props} />
          <GroupHeading title="Bands & text" subtitle="Sport lines, labels & logos" />
          <SportDetailing {...props} />
          <MarkingsPanel parameters={parameters} onNotice={props.onNotice} onUpdate={onUpdate} />
        </>
      )}
      <MeshQualitySection parameters={parameters} onUpdate={onUpdate} />
    </aside>
  );
}
