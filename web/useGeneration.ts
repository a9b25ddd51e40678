// Binds the generation client to React: one client for the component's life, told of every new design
// record and of whether the editor is open, its status read back as state.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { GenerationClient, type GenerationStatus, type WorkerFactory } from '../worker/client';
import type { DesignParameters } from './model/parameters';

/**
 * The generation status of `parameters`. A worker runs exactly while `enabled` is true; turning it
 * off, or unmounting, stops the worker and any pending build, while the last good mesh stays.
 */
export function useGeneration(parameters: DesignParameters, enabled: boolean, createWorker?: WorkerFactory): GenerationStatus {
  const [client] = useState(() => new GenerationClient(createWorker));
  const status = useSyncExternalStore(
    (onChange) => client.subscribe(onChange),
    () => client.getStatus(),
  );
  // The record first, so that opening the editor builds the design it opens with.
  useEffect(() => {
    client.setDesign(parameters);
  }, [client, parameters]);
  useEffect(() => {
    client.setEnabled(enabled);
    return () => client.setEnabled(false);
  }, [client, enabled]);
  return status;
}
