// The design's text and logo markings: a list with one selected marking and its controls. It keeps
// the selected text marking's outline data in step with its text and font, and turns chosen logo
// files into outline data or a mask. The design changes only through a whole new list.
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { Image as ImageIcon, Plus, Trash2, Type, Upload } from 'lucide-react';
import { useFocusFallback } from '../controls/focus-fallback';
import { HelpTooltip } from '../controls/HelpTooltip';
import { RangeField } from '../controls/RangeField';
import { SegmentedControl, type SegmentedOption } from '../controls/SegmentedControl';
import { placedBandIndex } from '../model/built-values';
import {
  bandLabels,
  createMarkingForDesign,
  maxMarkings,
  type Marking,
  type MarkingKind,
  type MarkingOperation,
  type MarkingPlacement,
  type OutlineFont,
} from '../model/markings';
import type { DesignParameters } from '../model/parameters';
import { hasSeams } from '../model/stored-values';
import { markingSizeLabel } from '../model/size-labels';
import { selectedEntry } from './entry-selection';
import { failureText, logoFileAccept, prepareLogoFile } from './logo-file';
import { fontOptions, placementOptions, reliefOptions } from './marking-options';
import type { NoticeHandler } from '../notices';
import { startOutlineRun } from './outline-run';

export interface MarkingsPanelProps {
  parameters: DesignParameters;
  onNotice: NoticeHandler;
  /** The App's one-key update; this panel sets `markings` only. */
  onUpdate: (key: 'markings', value: Marking[]) => void;
}

const noMarkings: Marking[] = [];

const typeOptions: readonly SegmentedOption[] = [
  { value: 'text', label: 'Text', icon: <Type size={14} /> },
  { value: 'logo', label: 'Logo', icon: <ImageIcon size={14} /> },
];

/** The design's markings; a design without a list has none. */
export function markingsOf(parameters: Pick<DesignParameters, 'markings'>): Marking[] {
  return Array.isArray(parameters.markings) ? parameters.markings : noMarkings;
}

/** Row title: the text or logo name, or "Text <n>" / "Logo <n>" when that is empty. */
export function markingTitle(marking: Pick<Marking, 'type' | 'text' | 'logoName'>, number: number): string {
  if (marking.type === 'logo') return marking.logoName || `Logo ${number}`;
  return marking.text || `Text ${number}`;
}

/** Where a marking sits, as its row says it: "62% around ball", "Surface · 62%", "Vertical · 50%". */
export function markingSubtitle(
  marking: Pick<Marking, 'placement' | 'position' | 'bandIndex'>,
  parameters: Pick<DesignParameters, 'seamPattern' | 'customBands'>,
): string {
  const position = String(marking.position);
  if (!hasSeams(parameters.seamPattern)) return `${position}% around ball`;
  if (marking.placement === 'surface') return `Surface · ${position}%`;
  const labels = bandLabels(parameters);
  const label = labels[placedBandIndex(marking.bandIndex, parameters.seamPattern, labels.length)];
  return `${label ?? 'Add a band'} · ${position}%`;
}

/** Fields to change when the placement is chosen: a band marking at the front moves up onto the surface. */
export function placementChange(
  marking: Pick<Marking, 'position' | 'latitude'>,
  placement: MarkingPlacement,
): Partial<Marking> {
  if (placement === 'surface' && marking.position === 50 && (marking.latitude ?? 0) === 0) {
    return { placement, position: 62, latitude: 20 };
  }
  return { placement };
}

/** The list with a new marking of `type` appended, placed by the design's seams; a notice at the limit. */
export function appendMarking(
  markings: readonly Marking[],
  type: MarkingKind,
  parameters: Pick<DesignParameters, 'seamPattern'>,
): { markings: Marking[]; added: Marking } | { notice: string } {
  if (markings.length >= maxMarkings) return { notice: `A design can contain up to ${maxMarkings} markings.` };
  const added = createMarkingForDesign(type, parameters);
  return { markings: [...markings, added], added };
}

export function MarkingsPanel({ parameters, onNotice, onUpdate }: MarkingsPanelProps) {
  const markings = markingsOf(parameters);
  const [selectedMarkingId, setSelectedMarkingId] = useState<string | null>(() => markings[0]?.id ?? null);
  const selected = selectedEntry(markings, selectedMarkingId);

  // Work that finishes later (outlines, logo files) applies to the list and setters of that moment.
  const latest = useRef({ markings, onUpdate, onNotice });
  latest.current = { markings, onUpdate, onNotice };
  const sectionRef = useRef<HTMLElement>(null);
  const focusLater = useFocusFallback();
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The selected text marking's outlines follow its text and font. A later run or the panel's
  // disappearance cancels this one; the result is stored only while the marking still holds the
  // text and font it was built from.
  useEffect(() => {
    if (!selected || selected.type !== 'text') return;
    const { id, text, vectorData: remembered } = selected;
    const font: OutlineFont = selected.font ?? 'modern';
    return startOutlineRun(text, font, (data) => {
      if (data === remembered) return;
      const list = latest.current.markings;
      const matches = (marking: Marking) => marking.id === id && marking.text === text && (marking.font ?? 'modern') === font;
      if (!list.some(matches)) return;
      latest.current.onUpdate(
        'markings',
        list.map((marking) => (matches(marking) ? { ...marking, vectorData: data } : marking)),
      );
    });
  }, [markings, selected]);

  const seams = hasSeams(parameters.seamPattern);
  const labels = bandLabels(parameters);
  const full = markings.length >= maxMarkings;

  const addMarking = (type: MarkingKind) => {
    const outcome = appendMarking(markings, type, parameters);
    if ('notice' in outcome) {
      onNotice(outcome.notice);
      return;
    }
    onUpdate('markings', outcome.markings);
    setSelectedMarkingId(outcome.added.id);
    // The eighth marking disables the add buttons: the keyboard goes on with the new row.
    focusLater(() => Array.from(sectionRef.current?.querySelectorAll<HTMLElement>('.marking-select') ?? []).at(-1));
  };

  const deleteMarking = (id: string) => {
    const index = markings.findIndex((marking) => marking.id === id);
    const remaining = markings.filter((marking) => marking.id !== id);
    onUpdate('markings', remaining);
    // The row's delete button is gone with it: the row now in its place offers its own, else "Add text".
    focusLater(() => {
      const deletes = Array.from(sectionRef.current?.querySelectorAll<HTMLElement>('.marking-delete') ?? []);
      return deletes[Math.min(index, deletes.length - 1)] ?? sectionRef.current?.querySelector<HTMLElement>('.marking-add-buttons button');
    });
    if (id === selectedMarkingId) setSelectedMarkingId(remaining[0]?.id ?? null);
  };

  const changeSelected = (fields: Partial<Marking>) => {
    if (!selected) return;
    onUpdate(
      'markings',
      markings.map((marking) => (marking.id === selected.id ? { ...marking, ...fields } : marking)),
    );
  };

  const chooseLogo = (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    // Cleared at once, so that choosing the same file again is a new choice.
    input.value = '';
    if (!file || !selected) return;
    const id = selected.id;
    prepareLogoFile(file).then(
      (fields) => {
        // A panel that is gone may have left its design; a deleted marking has nothing to take the logo.
        if (!mounted.current) return;
        const { markings: list, onUpdate: update, onNotice: notify } = latest.current;
        if (!list.some((marking) => marking.id === id)) return;
        update('markings', list.map((marking) => (marking.id === id ? { ...marking, ...fields } : marking)));
        notify(`Prepared “${fields.logoName}” as printable geometry.`);
      },
      (failure: unknown) => {
        if (mounted.current) latest.current.onNotice(failureText(failure), 'alert');
      },
    );
  };

  return (
    <section ref={sectionRef} className="panel-section marking-controls">
      <div className="section-label">
        <span>Text &amp; logos</span>
        <HelpTooltip label="Text and logos">
          <p>Add up to eight independent text or logo markings. Each item has its own size, operation, band, and position.</p>
          <p>On sport designs, the geometry follows the real curve of the selected band instead of sitting on a flat plate.</p>
          <p>
            Uploaded logos are converted to a printable monochrome relief. Bold and simple artwork gives the cleanest result.
          </p>
        </HelpTooltip>
      </div>
      <div className="marking-add-buttons">
        <button type="button" disabled={full} onClick={() => addMarking('text')}>
          <Plus size={14} />
          <Type size={14} />
          <span>Add text</span>
        </button>
        <button type="button" disabled={full} onClick={() => addMarking('logo')}>
          <Plus size={14} />
          <ImageIcon size={14} />
          <span>Add logo</span>
        </button>
      </div>
      {markings.length === 0 ? (
        <div className="marking-empty">Add text or a logo, then choose its band and exact position.</div>
      ) : (
        <ul className="marking-list">
          {markings.map((marking, index) => (
            <li key={marking.id} className={marking.id === selected?.id ? 'is-selected' : undefined}>
              <button
                type="button"
                className="marking-select"
                aria-current={marking.id === selected?.id ? 'true' : undefined}
                onClick={() => setSelectedMarkingId(marking.id)}
              >
                {marking.type === 'logo' ? <ImageIcon size={16} /> : <Type size={16} />}
                <strong>{markingTitle(marking, index + 1)}</strong>
                <small>{markingSubtitle(marking, parameters)}</small>
              </button>
              <button
                type="button"
                className="marking-delete"
                aria-label={`Delete marking ${index + 1}`}
                onClick={() => deleteMarking(marking.id)}
              >
                <Trash2 size={15} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {selected && (
        <MarkingEditor
          marking={selected}
          seams={seams}
          seamPattern={parameters.seamPattern}
          labels={labels}
          onChange={changeSelected}
          onChooseLogo={chooseLogo}
        />
      )}
    </section>
  );
}

interface MarkingEditorProps {
  marking: Marking;
  seams: boolean;
  seamPattern: string;
  labels: string[];
  onChange: (fields: Partial<Marking>) => void;
  onChooseLogo: (event: ChangeEvent<HTMLInputElement>) => void;
}

function MarkingEditor({ marking, seams, seamPattern, labels, onChange, onChooseLogo }: MarkingEditorProps) {
  const isText = marking.type === 'text';
  const placement = marking.placement ?? 'band';
  const onSurface = !seams || placement === 'surface';
  const showBandPicker = seams && placement === 'band' && labels.length > 1;
  const bandOptions = labels.map((label, index) => ({ value: String(index), label }));

  return (
    <div className="marking-editor">
      <span className="mini-label">Type</span>
      <SegmentedControl
        label="Type"
        value={marking.type}
        options={typeOptions}
        onChange={(value) => onChange({ type: value as MarkingKind })}
      />
      {isText ? (
        <label className="text-marking-field">
          <span>Marking text</span>
          <input
            type="text"
            value={marking.text}
            maxLength={12}
            placeholder="BRIVEL"
            onChange={(event) => onChange({ text: event.currentTarget.value, vectorData: '' })}
          />
        </label>
      ) : (
        <label className="logo-upload">
          <Upload size={18} />
          <span>
            <strong>{marking.logoName || 'Choose logo file'}</strong>
            <small>PNG, JPG, WebP or SVG · simple monochrome shape</small>
          </span>
          <input type="file" accept={logoFileAccept} onChange={onChooseLogo} />
        </label>
      )}
      <div className="marking-parameters">
        {isText && (
          <>
            <span className="mini-label">Font</span>
            <SegmentedControl
              label="Font"
              value={marking.font ?? 'modern'}
              options={fontOptions}
              columns={3}
              onChange={(value) => onChange({ font: value as OutlineFont, vectorData: '' })}
            />
          </>
        )}
        {seams && (
          <>
            <span className="mini-label">Placement</span>
            <SegmentedControl
              label="Placement"
              value={placement}
              options={placementOptions}
              onChange={(value) => onChange(placementChange(marking, value as MarkingPlacement))}
            />
          </>
        )}
        <span className="mini-label">Operation</span>
        <SegmentedControl
          label="Operation"
          value={marking.operation}
          options={reliefOptions}
          onChange={(value) => onChange({ operation: value as MarkingOperation })}
        />
        {showBandPicker && (
          <div className="marking-band-picker">
            <span className="mini-label">Band</span>
            <SegmentedControl
              label="Band"
              value={String(placedBandIndex(marking.bandIndex, seamPattern, labels.length))}
              options={bandOptions}
              columns={labels.length > 4 ? 3 : labels.length}
              onChange={(value) => onChange({ bandIndex: Number(value) })}
            />
          </div>
        )}
        <RangeField
          label={onSurface ? 'Longitude' : 'Position on band'}
          value={marking.position}
          min={0}
          max={100}
          step={1}
          unit="%"
          hint={onSurface ? 'around ball' : 'along selected band'}
          onChange={(value) => onChange({ position: value })}
        />
        {onSurface && (
          <>
            <RangeField
              label="Latitude"
              value={marking.latitude ?? 0}
              min={-75}
              max={75}
              step={1}
              unit="°"
              onChange={(value) => onChange({ latitude: value })}
            />
            <RangeField
              label="Rotation"
              value={marking.rotation ?? 0}
              min={-180}
              max={180}
              step={1}
              unit="°"
              onChange={(value) => onChange({ rotation: value })}
            />
            <RangeField
              label={markingSizeLabel(marking, 'framePadding')}
              value={marking.framePadding ?? 3}
              min={1}
              max={20}
              step={0.5}
              unit="mm"
              hint="extra space around text or logo"
              onChange={(value) => onChange({ framePadding: value })}
            />
            <RangeField
              label={markingSizeLabel(marking, 'frameHeight')}
              value={marking.frameHeight ?? 0.9}
              min={0}
              max={4}
              step={0.1}
              unit="mm"
              hint="above the ball surface"
              onChange={(value) => onChange({ frameHeight: value })}
            />
          </>
        )}
        <RangeField
          label={markingSizeLabel(marking, 'size')}
          value={marking.size}
          min={5}
          max={60}
          step={1}
          unit="mm"
          onChange={(value) => onChange({ size: value })}
        />
        <RangeField
          label={markingSizeLabel(marking, 'height')}
          value={marking.height}
          min={0.3}
          max={3}
          step={0.1}
          unit="mm"
          onChange={(value) => onChange({ height: value })}
        />
      </div>
    </div>
  );
}
