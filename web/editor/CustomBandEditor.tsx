// The bands of the custom seam pattern: a list with one selected band and its four sliders. The
// design changes only through a whole new list handed to `onChange`.
import { useRef, useState } from 'react';
import { Plus, Trash2, WavesHorizontal } from 'lucide-react';
import { useFocusFallback } from '../controls/focus-fallback';
import { HelpTooltip } from '../controls/HelpTooltip';
import { RangeField } from '../controls/RangeField';
import { createCustomBand, maxCustomBands, type CustomBand } from '../model/markings';
import { roundHalfUp } from '../model/stored-values';
import { selectedEntry } from './entry-selection';
import type { NoticeHandler } from '../notices';

export interface CustomBandEditorProps {
  bands: CustomBand[];
  onChange: (bands: CustomBand[]) => void;
  onNotice: NoticeHandler;
}

type BandField = 'rotation' | 'tilt' | 'curveAngle' | 'curvature';

/** "Straight" or "<c>% curve", then the rotation: "50% curve · -180° rotation". */
export function bandSubtitle(band: Pick<CustomBand, 'curvature' | 'rotation'>): string {
  const bend = band.curvature === 0 ? 'Straight' : `${roundHalfUp(band.curvature)}% curve`;
  return `${bend} · ${roundHalfUp(band.rotation)}° rotation`;
}

/** The list with a new band appended, staggered by the bands already there; a notice at the limit. */
export function appendCustomBand(bands: readonly CustomBand[]): { bands: CustomBand[]; added: CustomBand } | { notice: string } {
  if (bands.length >= maxCustomBands) return { notice: `A design can contain up to ${maxCustomBands} custom bands.` };
  const added = createCustomBand(bands.length);
  return { bands: [...bands, added], added };
}

export function CustomBandEditor({ bands, onChange, onNotice }: CustomBandEditorProps) {
  const [selectedBandId, setSelectedBandId] = useState<string | null>(() => bands[0]?.id ?? null);
  const selected = selectedEntry(bands, selectedBandId);
  const full = bands.length >= maxCustomBands;
  const rootRef = useRef<HTMLDivElement>(null);
  const focusLater = useFocusFallback();

  const addBand = () => {
    const outcome = appendCustomBand(bands);
    if ('notice' in outcome) {
      onNotice(outcome.notice);
      return;
    }
    onChange(outcome.bands);
    setSelectedBandId(outcome.added.id);
    // The eighth band disables the add button: the keyboard goes on with the new row.
    focusLater(() => Array.from(rootRef.current?.querySelectorAll<HTMLElement>('.custom-band-select') ?? []).at(-1));
  };

  const deleteBand = (id: string) => {
    const index = bands.findIndex((band) => band.id === id);
    const remaining = bands.filter((band) => band.id !== id);
    onChange(remaining);
    // The row's delete button is gone with it: the row now in its place offers its own, else "Add band".
    focusLater(() => {
      const deletes = Array.from(rootRef.current?.querySelectorAll<HTMLElement>('.custom-band-delete') ?? []);
      return deletes[Math.min(index, deletes.length - 1)] ?? rootRef.current?.querySelector<HTMLElement>('.custom-band-add');
    });
    if (id === selectedBandId) setSelectedBandId(remaining[0]?.id ?? null);
  };

  const changeSelected = (field: BandField, value: number) => {
    if (!selected) return;
    onChange(bands.map((band) => (band.id === selected.id ? { ...band, [field]: value } : band)));
  };

  return (
    <div ref={rootRef} className="custom-band-controls">
      <div className="custom-band-heading">
        <span className="mini-label">Custom bands</span>
        <HelpTooltip label="Custom band controls">
          <p>Every band is a continuous closed curve wrapped around the sphere.</p>
          <p>
            <strong>Rotation</strong> and <strong>Tilt</strong> place it on the ball. <strong>Curve angle</strong> turns
            its lobes, while <strong>Curvature</strong> controls the amount of bowing. Set curvature to zero for a straight
            great-circle band.
          </p>
        </HelpTooltip>
      </div>
      <button type="button" className="custom-band-add" disabled={full} onClick={addBand}>
        <Plus size={15} />
        <span>Add band</span>
      </button>
      {bands.length === 0 ? (
        <div className="marking-empty">Add a band, then set its direction and curvature.</div>
      ) : (
        <ul className="custom-band-list">
          {bands.map((band, index) => (
            <li key={band.id} className={band.id === selected?.id ? 'is-selected' : undefined}>
              <button
                type="button"
                className="custom-band-select"
                aria-current={band.id === selected?.id ? 'true' : undefined}
                onClick={() => setSelectedBandId(band.id)}
              >
                <WavesHorizontal size={16} />
                <strong>Band {index + 1}</strong>
                <small>{bandSubtitle(band)}</small>
              </button>
              <button
                type="button"
                className="custom-band-delete"
                aria-label={`Delete custom band ${index + 1}`}
                onClick={() => deleteBand(band.id)}
              >
                <Trash2 size={15} />
              </button>
            </li>
          ))}
        </ul>
      )}
      {selected && (
        <div className="custom-band-editor">
          <RangeField
            label="Rotation"
            value={selected.rotation}
            min={-180}
            max={180}
            step={1}
            unit="°"
            onChange={(value) => changeSelected('rotation', value)}
          />
          <RangeField
            label="Tilt"
            value={selected.tilt}
            min={-90}
            max={90}
            step={1}
            unit="°"
            onChange={(value) => changeSelected('tilt', value)}
          />
          <RangeField
            label="Curve angle"
            value={selected.curveAngle}
            min={-180}
            max={180}
            step={1}
            unit="°"
            hint="lobe direction"
            onChange={(value) => changeSelected('curveAngle', value)}
          />
          <RangeField
            label="Band curvature"
            value={selected.curvature}
            min={0}
            max={100}
            step={1}
            unit="%"
            hint={selected.curvature === 0 ? 'straight band' : 'shape'}
            onChange={(value) => changeSelected('curvature', value)}
          />
        </div>
      )}
    </div>
  );
}
