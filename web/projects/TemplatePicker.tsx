// The template picker: a new design starts from one of the catalogue's twelve cards.
import type { CSSProperties } from 'react';
import {
  ArrowLeft,
  Bone,
  Circle,
  CircleDot,
  Disc3,
  HeartPulse,
  Hexagon,
  Orbit,
  PackageOpen,
  Sparkles,
  type LucideIcon,
} from 'lucide-react';
import type { TemplateId } from '../model/template-ids';
import { templateCatalog, type DesignTemplate } from '../model/templates';

export const templateIcons: Readonly<Record<TemplateId, LucideIcon>> = {
  creative: Sparkles,
  'ping-pong': Circle,
  tennis: Orbit,
  football: Hexagon,
  basketball: Disc3,
  volleyball: Disc3,
  baseball: CircleDot,
  rugby: Orbit,
  golf: CircleDot,
  massage: HeartPulse,
  'pet-toy': Bone,
  stand: PackageOpen,
};

export interface TemplatePickerProps {
  onBack: () => void;
  onSelect: (template: DesignTemplate) => void;
}

export function TemplatePicker({ onBack, onSelect }: TemplatePickerProps) {
  return (
    <main className="template-page">
      <button type="button" className="back-link" onClick={onBack}>
        <ArrowLeft size={16} />
        Projects
      </button>
      <section className="template-heading">
        <span>New project</span>
        <h1>What do you want to design?</h1>
        <p>Every template remains fully editable after it opens in the creator.</p>
      </section>
      <section className="template-grid">
        {templateCatalog.map((template) => {
          const Icon = templateIcons[template.id];
          return (
            <button
              key={template.id}
              type="button"
              style={{ '--template-color': template.color } as CSSProperties}
              onClick={() => onSelect(template)}
            >
              <span className={`template-ball template-${template.id}`}>
                <Icon size={28} />
              </span>
              <small>{template.category}</small>
              <strong>{template.name}</strong>
              <p>{template.description}</p>
            </button>
          );
        })}
      </section>
    </main>
  );
}
