// The brand lockup of the top bars: the ring logo and the name.

const logoSvg =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 512">' +
  '<rect width="512" height="512" rx="112" fill="#ffffff"/>' +
  '<g fill="none">' +
  '<circle cx="256" cy="256" r="184" stroke="#171817" stroke-width="28"/>' +
  '<circle cx="256" cy="256" r="138" stroke="#555755" stroke-width="24" opacity="0.82"/>' +
  '<circle cx="256" cy="256" r="94" stroke="#929592" stroke-width="22" opacity="0.68"/>' +
  '<circle cx="256" cy="256" r="54" stroke="#c8cbc8" stroke-width="20" opacity="0.82"/>' +
  '</g>' +
  '<circle cx="256" cy="256" r="18" fill="#e9ebe9"/>' +
  '</svg>';

export const brandLogoUrl = `data:image/svg+xml,${encodeURIComponent(logoSvg)}`;

export interface BrandProps {
  /** The editor's smaller lockup, without the second line. */
  compact?: boolean;
}

export function Brand({ compact = false }: BrandProps) {
  return (
    <div className={compact ? 'brand is-compact' : 'brand'}>
      <img src={brandLogoUrl} alt="" aria-hidden="true" />
      <div>
        <strong>Brivel</strong>
        {!compact && <span>Ball design studio</span>}
      </div>
    </div>
  );
}
