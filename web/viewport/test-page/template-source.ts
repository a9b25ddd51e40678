// A template's real build, through the studio's generation client and worker.
import type { DesignParameters } from '../../model/parameters';
import { applyTemplate, findTemplate } from '../../model/templates';
import { GenerationClient } from '../../../worker/client';
import type { GenerationResult } from '../../../worker/protocol';

const client = new GenerationClient();

/** Opens the template (with any keys replaced) and waits for the build of that design. */
export function buildTemplate(templateId: string, overrides: Partial<DesignParameters> = {}): Promise<GenerationResult> {
  const parameters = { ...applyTemplate(findTemplate(templateId), '#7fa84f'), ...overrides };
  const before = client.getStatus().ball;
  return new Promise((resolve, reject) => {
    const unsubscribe = client.subscribe((status) => {
      if (status.state === 'ready' && status.ball && status.ball !== before) {
        unsubscribe();
        resolve(status.ball);
      } else if (status.state === 'error') {
        unsubscribe();
        reject(new Error(status.error ?? 'The build failed.'));
      }
    });
    client.setDesign(parameters);
    client.setEnabled(true);
  });
}
