// Binds the generation client to React: one client for the component's life, told of every new design
// record and of whether the editor is open, its status read back as state.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { GenerationClient, type GenerationStatus, type WorkerFactory } from '../worker/client';
import type { GenerationResult } from '../worker/protocol';
import type { DesignParameters } from './model/parameters';

/** The generation status, and the design record its `ball` was built from. */
export interface Generation extends GenerationStatus {
  /** The record of the request `ball` answered; none while there is no ball. */
  builtFrom: DesignParameters | null;
}

/**
 * The generation status of `parameters`. A worker runs exactly while `enabled` is true; turning it
 * off, or unmounting, stops the worker and any pending build, while the last good mesh stays.
 */
export function useGeneration(parameters: DesignParameters, enabled: boolean, createWorker?: WorkerFactory): Generation {
  // The client takes a reply only to the request of the design it was last given (a newer design
  // replaces a busy worker), so a new ball is always built from the record set last.
  const lastSet = useRef<DesignParameters | null>(null);
  const [{ client, designs }] = useState(() => {
    const made = new GenerationClient(createWorker);
    const built = new WeakMap<GenerationResult, DesignParameters>();
    made.subscribe(({ ball }) => {
      if (ball && !built.has(ball) && lastSet.current) built.set(ball, lastSet.current);
    });
    return { client: made, designs: built };
  });
  const status = useSyncExternalStore(
    (onChange) => client.subscribe(onChange),
    () => client.getStatus(),
  );
  // The record first, so that opening the editor builds the design it opens with.
  useEffect(() => {
    lastSet.current = parameters;
    client.setDesign(parameters);
  }, [client, parameters]);
  useEffect(() => {
    client.setEnabled(enabled);
    return () => client.setEnabled(false);
  }, [client, enabled]);
  return useMemo(() => ({ ...status, builtFrom: status.ball ? (designs.get(status.ball) ?? null) : null }), [status, designs]);
}
