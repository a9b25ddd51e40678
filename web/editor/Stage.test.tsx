// @vitest-environment jsdom
import { createRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, type Rendered } from '../controls/dom-testing';
import { defaultParameters, type DesignParameters } from '../model/parameters';
import { findTemplate } from '../model/templates';
import type { PreviewViewportHandle, PreviewViewportProps } from '../viewport/PreviewViewport';
import type { GenerationStatus } from '../../worker/client';
import type { GenerationResult } from '../../worker/protocol';
import { Stage } from './Stage';

// jsdom has no WebGL: a stand-in viewport that records what the stage hands it.
const viewportInputs: { ball: unknown; accentColor: string }[] = [];
vi.mock('../viewport/PreviewViewport', async () => {
  const { useImperativeHandle } = await import('react');
  return {
    PreviewViewport({ ball, accentColor, ref }: PreviewViewportProps) {
      viewportInputs.push({ ball, accentColor });
      useImperativeHandle(ref, () => ({ captureThumbnail: () => 'data:image/webp;base64,AAAA' }), []);
      return <div className="viewport-canvas" />;
    },
  };
});

let view: Rendered | undefined;
afterEach(() => {
  view?.unmount();
  view = undefined;
  viewportInputs.length = 0;
});

const mesh = { stats: {} } as GenerationResult;

function design(overrides: Record<string, unknown> = {}): DesignParameters {
  return { ...defaultParameters, ...overrides } as DesignParameters;
}

function show(parameters: DesignParameters, generation: GenerationStatus) {
  const stage = <Stage parameters={parameters} status={generation} currentTemplate={findTemplate(parameters.template)} />;
  if (view) view.rerender(stage);
  else view = render(stage);
}

const ready: GenerationStatus = { ball: mesh, state: 'ready', error: null };
const heading = () => view!.container.querySelector('.stage-heading')!;

describe('Stage', () => {
  it('holds the viewport, the heading and the hint, in that order', () => {
    show(design({ ballColor: '#123456' }), ready);
    const stage = view!.container.querySelector('section.stage')!;
    expect(Array.from(stage.children).map((child) => child.className)).toEqual([
      'viewport-canvas',
      'stage-heading',
      'viewport-help',
      'build-status',
    ]);
    expect(viewportInputs.at(-1)).toEqual({ ball: mesh, accentColor: '#123456' });
    expect(stage.querySelector('.viewport-help')!.innerHTML).toBe('Drag to orbit <i></i> Scroll to zoom');
  });

  it.each([
    [{}, 'Full creativity', 'Airless lattice · 72 mm'],
    [{ template: 'tennis', mode: 'shell', diameter: 66.5 }, 'Tennis', 'Hollow shell · 66.5 mm'],
    [{ template: 'golf', mode: 'solid' }, 'Golf', 'Solid · 72 mm'],
    [{ mode: 'perforated' }, 'Full creativity', 'Perforated · 72 mm'],
    [{ designKind: 'stand', template: 'stand', standBaseShape: 'octagon', standBaseSize: 90 }, 'Ball stand', 'octagon stand · 90 mm'],
    // Keys taken as stored: an unknown mode shows as stored, any value through its text form.
    [{ mode: 'wobbly' }, 'Full creativity', 'wobbly · 72 mm'],
    [{ mode: 3, diameter: '80' }, 'Full creativity', '3 · 80 mm'],
    [{ mode: null, diameter: [72] }, 'Full creativity', 'null · [72] mm'],
    [{ template: 'nowhere' }, 'Full creativity', 'Airless lattice · 72 mm'],
  ])('heads %o with %s and %s', (overrides, name, summary) => {
    show(design(overrides), ready);
    expect(heading().querySelector('span')!.textContent).toBe(name);
    expect(heading().querySelector('strong')!.textContent).toBe(summary);
  });

  it('announces a build politely in a region that stays, and shows the overlay only while building', () => {
    show(design(), { ball: null, state: 'building', error: null });
    const region = view!.container.querySelector('[role="status"]')!;
    expect(region.getAttribute('aria-live')).toBe('polite');
    const overlay = region.querySelector('.build-overlay')!;
    expect(overlay.textContent).toBe('Updating preview');
    const icon = overlay.querySelector('.build-pulse > svg')!;
    expect(icon.classList.contains('spin')).toBe(true);
    expect(icon.getAttribute('width')).toBe('22');
    show(design(), ready);
    expect(view!.container.querySelector('[role="status"]')).toBe(region);
    expect(view!.container.querySelector('.build-overlay')).toBeNull();
  });

  it('shows the error as an alert and keeps the last mesh in the viewport', () => {
    show(design(), { ball: mesh, state: 'error', error: 'Dots and spikes cannot form an airless lattice.' });
    const card = view!.container.querySelector('.error-card')!;
    expect(card.getAttribute('role')).toBe('alert');
    expect(card.querySelector('strong')!.textContent).toBe('Couldn’t build this combination');
    expect(card.querySelector('div > span')!.textContent).toBe('Dots and spikes cannot form an airless lattice.');
    expect(card.querySelector('svg')!.getAttribute('width')).toBe('18');
    expect(viewportInputs.at(-1)!.ball).toBe(mesh);
    expect(view!.container.querySelector('.build-overlay')).toBeNull();
  });

  it.each(['', null])('shows no card for the error %o', (error) => {
    show(design(), { ball: mesh, state: 'error', error });
    expect(view!.container.querySelector('.error-card')).toBeNull();
  });

  it('fills the reference it is given with the viewport handle', () => {
    const ref = createRef<PreviewViewportHandle>();
    view = render(<Stage parameters={design()} status={ready} currentTemplate={findTemplate('creative')} viewportRef={ref} />);
    expect(ref.current!.captureThumbnail()).toBe('data:image/webp;base64,AAAA');
    view.unmount();
    view = undefined;
    expect(ref.current).toBeNull();
  });
});
