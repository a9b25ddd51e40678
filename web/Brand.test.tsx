// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { render, type Rendered } from './controls/dom-testing';
import { Brand, brandLogoUrl } from './Brand';

let view: Rendered | undefined;
afterEach(() => view?.unmount());

describe('Brand', () => {
  it.each([
    [false, 'brand', 'BrivelBall design studio'],
    [true, 'brand is-compact', 'Brivel'],
  ])('compact %s: classes %s, text %s', (compact, className, text) => {
    view = render(<Brand compact={compact} />);
    const brand = view.container.firstElementChild!;
    expect(brand.className).toBe(className);
    expect(brand.textContent).toBe(text);
    const logo = brand.querySelector('img')!;
    expect(logo.getAttribute('alt')).toBe('');
    expect(logo.getAttribute('aria-hidden')).toBe('true');
    expect(logo.getAttribute('src')).toBe(brandLogoUrl);
  });

  it('draws the ring logo as a percent-encoded SVG data URL', () => {
    expect(brandLogoUrl.startsWith('data:image/svg+xml,%3Csvg')).toBe(true);
    const svg = new DOMParser().parseFromString(decodeURIComponent(brandLogoUrl.slice('data:image/svg+xml,'.length)), 'image/svg+xml');
    expect(svg.documentElement.getAttribute('viewBox')).toBe('0 0 512 512');
    expect(svg.querySelector('rect')?.getAttribute('rx')).toBe('112');
    const circles = Array.from(svg.querySelectorAll('circle')).map((c) => [
      c.getAttribute('r'),
      c.getAttribute('stroke') ?? c.getAttribute('fill'),
      c.getAttribute('stroke-width'),
      c.getAttribute('opacity') ?? '1',
    ]);
    expect(circles).toEqual([
      ['184', '#171817', '28', '1'],
      ['138', '#555755', '24', '0.82'],
      ['94', '#929592', '22', '0.68'],
      ['54', '#c8cbc8', '20', '0.82'],
      ['18', '#e9ebe9', null, '1'],
    ]);
    expect(svg.querySelectorAll('circle[cx="256"][cy="256"]')).toHaveLength(5);
  });
});
