// The headings the control panel and the stand panel share.
import type { ReactNode } from 'react';

/** A section's label: its title and, where the section has one, its help tooltip. */
export function SectionLabel({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="section-label">
      <span>{title}</span>
      {children}
    </div>
  );
}

/** A heading over a group of sections. */
export function GroupHeading({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <div className="control-group-heading">
      <strong>{title}</strong>
      <span>{subtitle}</span>
    </div>
  );
}
