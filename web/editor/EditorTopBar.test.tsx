// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, render, type Rendered } from '../controls/dom-testing';
import type { ExportFormat } from '../export/export-mesh';
import type { GenerationStatus } from '../../worker/client';
import type { GenerationResult } from '../../worker/protocol';
import { EditorTopBar, type EditorTopBarProps } from './EditorTopBar';

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
});

const mesh = {} as GenerationResult;

function props(overrides: Partial<EditorTopBarProps> = {}): EditorTopBarProps {
  return {
    status: { ball: mesh, state: 'ready', error: null },
    projectName: 'Untitled tennis ball',
    isDirty: true,
    exportingFormat: null,
    onBack: vi.fn(),
    onOpenSaveDialog: vi.fn(),
    onSave: vi.fn(),
    onOpenSettings: vi.fn(),
    onExport: vi.fn(),
    ...overrides,
  };
}

const button = (name: string) =>
  Array.from(view!.container.querySelectorAll('button')).find(
    (b) => b.textContent === name || b.getAttribute('aria-label') === name,
  )!;

describe('EditorTopBar', () => {
  it('holds the compact brand, the project actions and the export actions in order', () => {
    view = render(<EditorTopBar {...props()} />);
    const header = view.container.querySelector('header.topbar.editor-topbar')!;
    expect(Array.from(header.children).map((child) => child.className)).toEqual(['brand is-compact', 'project-actions', 'export-actions']);
    const nav = header.querySelector('nav')!;
    expect(nav.getAttribute('aria-label')).toBe('Project actions');
    expect(Array.from(nav.querySelectorAll('button')).map((b) => b.textContent)).toEqual([
      'Projects',
      'Untitled tennis ballUnsaved',
      'Save',
      '',
    ]);
    expect(button('Open settings').title).toBe('Settings');
    expect(view.container.querySelector('.project-title')!.getAttribute('title')).toBe('Name or rename this project');
    expect(Array.from(header.querySelectorAll('.export-actions button')).map((b) => [b.className, b.textContent])).toEqual([
      ['secondary-action', '3MF'],
      ['primary-action', 'Export STL'],
    ]);
  });

  it('says Saved when nothing changed since the last save', () => {
    view = render(<EditorTopBar {...props({ isDirty: false })} />);
    expect(view.container.querySelector('.project-title i')!.textContent).toBe('Saved');
  });

  it('calls each action, the settings without a section', () => {
    const given = props();
    view = render(<EditorTopBar {...given} />);
    click(button('Projects'));
    click(view.container.querySelector('.project-title'));
    click(button('Save'));
    click(button('Open settings'));
    click(button('3MF'));
    click(button('Export STL'));
    expect(given.onBack).toHaveBeenCalledTimes(1);
    expect(given.onOpenSaveDialog).toHaveBeenCalledTimes(1);
    expect(given.onSave).toHaveBeenCalledTimes(1);
    expect(given.onOpenSettings).toHaveBeenCalledWith();
    expect(vi.mocked(given.onExport).mock.calls).toEqual([['3mf'], ['stl']]);
  });

  const cases: [string, GenerationStatus, ExportFormat | null, boolean][] = [
    ['no mesh yet', { ball: null, state: 'idle', error: null }, null, true],
    ['a build running', { ball: mesh, state: 'building', error: null }, null, true],
    ['the last build failed', { ball: mesh, state: 'error', error: 'No.' }, null, true],
    ['an export running', { ball: mesh, state: 'ready', error: null }, 'stl', true],
    ['a ready mesh', { ball: mesh, state: 'ready', error: null }, null, false],
  ];
  it.each(cases)('export buttons with %s: disabled %s', (_, generation, exporting, disabled) => {
    view = render(<EditorTopBar {...props({ status: generation, exportingFormat: exporting })} />);
    expect(button('3MF').disabled).toBe(disabled);
    expect(button('Export STL').disabled).toBe(disabled);
  });

  it.each([
    ['stl', 'Export STL', '3MF', 'lucide-file-box'],
    ['3mf', '3MF', 'Export STL', 'lucide-download'],
  ] as const)('spins only the %s button while it exports', (format, busy, other, otherIcon) => {
    view = render(<EditorTopBar {...props({ exportingFormat: format })} />);
    expect(button(busy).querySelector('svg')!.classList.contains('spin')).toBe(true);
    expect(button(busy).querySelector('svg')!.classList.contains('lucide-loader-circle')).toBe(true);
    expect(button(other).querySelector('svg')!.classList.contains(otherIcon)).toBe(true);
    expect(button(other).querySelector('.spin')).toBeNull();
  });
});
