// The stand's controls: the socket that holds the ball, the base and the printable front label. It
// keeps the label's outline data in step with the label text and font.
import { useEffect, useRef } from 'react';
import { tidyNumber } from '../controls/formatNumber';
import { HelpTooltip } from '../controls/HelpTooltip';
import { RangeField } from '../controls/RangeField';
import { SegmentedControl } from '../controls/SegmentedControl';
import {
  maxStandTextLength,
  type DesignParameters,
  type ParameterKey,
  type StandBaseShape,
} from '../model/parameters';
import type { MarkingOperation, OutlineFont } from '../model/markings';
import { socketFloor, standLabelSize, standLabelWidthLimit, standSocketDepth } from '../model/built-values';
import { sizeLabel } from '../model/size-labels';
import { fontOptions, reliefOptions, standBaseShapeOptions } from './marking-options';
import { startOutlineRun } from './outline-run';
import { GroupHeading, SectionLabel } from './PanelHeadings';

/** The App's one-key update: a new record equal to the latest one with `key` set. */
export type StandUpdate = <K extends ParameterKey>(key: K, value: DesignParameters[K]) => void;

export interface StandPanelProps {
  parameters: DesignParameters;
  onUpdate: StandUpdate;
}

/** The deepest socket the slider offers: the base keeps its floor below it, never past the ball's middle. */
export function socketDepthMax(standHeight: number, standBallDiameter: number): number {
  return tidyNumber(Math.max(2, Math.min(standHeight - socketFloor, standBallDiameter / 2)));
}

/** The largest label the slider offers: the widest the base's front carries, at least 12 mm. */
export function standTextSizeMax(parameters: Pick<DesignParameters, 'standBaseShape' | 'standBaseSize'>): number {
  return tidyNumber(Math.max(12, standLabelWidthLimit(parameters)));
}

/** The socket depth the stand is built with: the stored depth within what the base and ball allow. */
export function builtSocketDepth(parameters: Pick<DesignParameters, 'standSocketDepth' | 'standHeight' | 'standBallDiameter'>): number {
  return tidyNumber(standSocketDepth(parameters));
}

/** The label size the stand is built with: the stored size within the widest label its front carries. */
export function builtStandTextSize(parameters: Pick<DesignParameters, 'standTextSize' | 'standBaseShape' | 'standBaseSize'>): number {
  return tidyNumber(standLabelSize(parameters));
}

export function StandPanel({ parameters, onUpdate }: StandPanelProps) {
  const { standText, standTextFont, standTextVectorData } = parameters;
  const depthMax = socketDepthMax(parameters.standHeight, parameters.standBallDiameter);
  const textSizeMax = standTextSizeMax(parameters);

  const latestUpdate = useRef(onUpdate);
  latestUpdate.current = onUpdate;

  // The label's outlines follow its text and font; a later run or the panel's disappearance
  // cancels this one, and an unchanged result is not stored again.
  useEffect(
    () =>
      startOutlineRun(standText, standTextFont, (data) => {
        if (data !== standTextVectorData) latestUpdate.current('standTextVectorData', data);
      }),
    [standText, standTextFont, standTextVectorData],
  );

  return (
    <>
      <GroupHeading title="Ball fit" subtitle="Diameter, clearance & seating depth" />
      <section className="panel-section parameter-stack">
        <SectionLabel title="Socket">
          <HelpTooltip label="Ball socket">
            <p>
              The recess is cut with a real sphere matching the selected ball diameter. Seating depth controls how far the
              ball enters the stand.
            </p>
            <p>Clearance adds a small gap around the ball. Use more clearance for rough or flexible prints.</p>
          </HelpTooltip>
        </SectionLabel>
        <RangeField
          label={sizeLabel(parameters, 'standBallDiameter')}
          value={parameters.standBallDiameter}
          min={20}
          max={300}
          step={1}
          unit="mm"
          onChange={(value) => onUpdate('standBallDiameter', value)}
        />
        <RangeField
          label={sizeLabel(parameters, 'standSocketDepth')}
          value={builtSocketDepth(parameters)}
          builtValue
          min={1}
          max={depthMax}
          step={0.5}
          unit="mm"
          hint="how deeply the ball sits"
          onChange={(value) => onUpdate('standSocketDepth', value)}
        />
        <RangeField
          label="Fit clearance"
          value={parameters.standClearance}
          min={0}
          max={3}
          step={0.1}
          unit="mm"
          hint="extra room around the ball"
          onChange={(value) => onUpdate('standClearance', value)}
        />
      </section>
      <GroupHeading title="Stand" subtitle="Footprint & dimensions" />
      <section className="panel-section parameter-stack">
        <SectionLabel title="Base" />
        <SegmentedControl
          label="Base"
          value={parameters.standBaseShape}
          options={standBaseShapeOptions}
          columns={3}
          onChange={(value) => onUpdate('standBaseShape', value as StandBaseShape)}
        />
        <RangeField
          label={sizeLabel(parameters, 'standBaseSize')}
          value={parameters.standBaseSize}
          min={30}
          max={320}
          step={1}
          unit="mm"
          onChange={(value) => onUpdate('standBaseSize', value)}
        />
        <RangeField
          label={sizeLabel(parameters, 'standHeight')}
          value={parameters.standHeight}
          min={6}
          max={100}
          step={1}
          unit="mm"
          onChange={(value) => onUpdate('standHeight', value)}
        />
      </section>
      <GroupHeading title="Front label" subtitle="Printable text on the stand" />
      <section className="panel-section stand-label-controls">
        <label className="stand-text-field">
          <span>Text</span>
          <input
            type="text"
            value={standText}
            maxLength={maxStandTextLength}
            placeholder="BRIVEL"
            onChange={(event) => {
              onUpdate('standText', event.currentTarget.value);
              onUpdate('standTextVectorData', '');
            }}
          />
        </label>
        <span className="mini-label">Font</span>
        <SegmentedControl
          label="Font"
          value={standTextFont}
          options={fontOptions}
          columns={3}
          onChange={(value) => {
            onUpdate('standTextFont', value as OutlineFont);
            onUpdate('standTextVectorData', '');
          }}
        />
        <span className="mini-label">Operation</span>
        <SegmentedControl
          label="Operation"
          value={parameters.standTextOperation}
          options={reliefOptions}
          onChange={(value) => onUpdate('standTextOperation', value as MarkingOperation)}
        />
        <div className="parameter-stack">
          <RangeField
            label={sizeLabel(parameters, 'standTextSize')}
            value={builtStandTextSize(parameters)}
            builtValue
            min={6}
            max={textSizeMax}
            step={1}
            unit="mm"
            onChange={(value) => onUpdate('standTextSize', value)}
          />
          <RangeField
            label={sizeLabel(parameters, 'standTextDepth')}
            value={parameters.standTextDepth}
            min={0.2}
            max={4}
            step={0.1}
            unit="mm"
            onChange={(value) => onUpdate('standTextDepth', value)}
          />
        </div>
      </section>
    </>
  );
}
