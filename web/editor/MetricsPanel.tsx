// The right column of the editor: the design's size and the figures of the latest mesh.
import { Gauge, Ruler, TriangleAlert } from 'lucide-react';
import { formatNumber } from '../controls/formatNumber';
import { stlFileSize as estimateStlBytes } from '../export/stl';
import type { DesignParameters } from '../model/parameters';
import type { DesignTemplate } from '../model/templates';
import type { GenerationStatus } from '../../worker/client';
import { builtSocketDepth } from './StandPanel';
import { storedText } from './stored-text';

/** Size in bytes of the binary STL file of `triangles` triangles: the STL writer's own figure. */
export { estimateStlBytes };

const mebibyte = 1024 * 1024;

/** "<n> KB" (rounded up) below one mebibyte, "<n.n> MB" from there on; never locale-formatted. */
export function formatFileSize(bytes: number): string {
  if (bytes < mebibyte) return `${Math.ceil(bytes / 1024)} KB`;
  return `${(bytes / mebibyte).toFixed(1)} MB`;
}

const noFigure = '—';

export interface MetricsPanelProps {
  parameters: DesignParameters;
  status: GenerationStatus;
  currentTemplate: DesignTemplate;
}

/** Each of the result's warnings once, in the order the build gives them. */
export function shownWarnings(warnings: readonly string[] | undefined): string[] {
  return [...new Set(warnings ?? [])];
}

interface Row {
  label: string;
  value: string;
}

export function MetricsPanel({ parameters, status, currentTemplate }: MetricsPanelProps) {
  const stats = status.ball?.stats ?? null;
  const stand = parameters.designKind === 'stand';
  const millimetres = (value: unknown) => `${storedText(value)} mm`;

  const rows: Row[] = [{ label: 'Template', value: currentTemplate.name }];
  rows.push({
    label: stand ? 'Base size' : parameters.shape === 'rugby' ? 'Length' : 'Diameter',
    value: millimetres(stand ? parameters.standBaseSize : parameters.diameter),
  });
  rows.push({
    label: 'Bounding size',
    value: stats ? stats.dimensions.map((size) => formatNumber(size, 1)).join(' × ') : noFigure,
  });
  if (stand) {
    rows.push({ label: 'Ball diameter', value: millimetres(parameters.standBallDiameter) });
    // The depth the socket is cut to, which a low base or small ball holds below the stored one.
    rows.push({ label: 'Socket depth', value: millimetres(builtSocketDepth(parameters)) });
  } else {
    if (parameters.mode === 'shell' || parameters.mode === 'perforated') {
      rows.push({ label: 'Wall thickness', value: millimetres(parameters.wallThickness) });
    }
    if (parameters.seamPattern !== 'none') rows.push({ label: 'Seams', value: storedText(parameters.seamPattern) });
  }
  rows.push({ label: 'Volume', value: stats ? `${formatNumber(stats.volume, 0)} mm³` : noFigure });
  rows.push({ label: 'Surface area', value: stats ? `${formatNumber(stats.surfaceArea, 0)} mm²` : noFigure });
  rows.push({ label: 'STL estimate', value: stats ? formatFileSize(estimateStlBytes(stats.triangles)) : noFigure });
  const warnings = shownWarnings(stats?.warnings);

  return (
    <aside className="metrics-panel">
      <section className="metric-group">
        <div className="metric-title">
          <Ruler size={16} />
          Dimensions
        </div>
        {rows.map((row) => (
          <div className="metric-row" key={row.label}>
            <span>{row.label}</span>
            <strong>{row.value}</strong>
          </div>
        ))}
      </section>
      <section className="quality-note">
        <Gauge size={16} />
        <div>
          <strong>{`${storedText(parameters.quality)} geometry`}</strong>
          <span>
            {stand
              ? 'The spherical socket and front label are included in the closed export mesh.'
              : 'Sport seams and branding are included in the closed export mesh.'}
          </span>
        </div>
      </section>
      {/* What the build left out, changed or will need repaired. The region stays in the page so
          that a change of the sentences is announced. */}
      <div className="build-warnings" aria-live="polite">
        {warnings.length > 0 && (
          <section className="warning-note">
            <TriangleAlert size={16} />
            <ul>
              {warnings.map((warning) => (
                <li key={warning}>{warning}</li>
              ))}
            </ul>
          </section>
        )}
      </div>
    </aside>
  );
}
