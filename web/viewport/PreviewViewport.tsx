// The 3D preview on the editor's stage.
import { useEffect, useImperativeHandle, useRef, type Ref } from 'react';
import type { PreviewSource } from './preview-model';
import { PreviewStage } from './preview-stage';

export interface PreviewViewportHandle {
  /** A data URL of a 480 x 300 image of the current view, or null when no picture can be made. */
  captureThumbnail(): string | null;
}

export interface PreviewViewportProps {
  /** The latest good generation result; while null, whatever was shown stays. */
  ball: PreviewSource | null;
  /** Body colour for a result that carries none. */
  accentColor: string;
  ref?: Ref<PreviewViewportHandle>;
  /** Hands the live stage to a caller that inspects it (diagnostics and browser tests); null on tear-down. */
  onStage?: (stage: PreviewStage | null) => void;
}

export function PreviewViewport({ ball, accentColor, ref, onStage }: PreviewViewportProps) {
  const elementRef = useRef<HTMLDivElement>(null);
  const stageRef = useRef<PreviewStage | null>(null);
  const onStageRef = useRef(onStage);
  onStageRef.current = onStage;

  useEffect(() => {
    const stage = new PreviewStage(elementRef.current!);
    stageRef.current = stage;
    onStageRef.current?.(stage);
    return () => {
      stage.dispose();
      stageRef.current = null;
      onStageRef.current?.(null);
    };
  }, []);

  useEffect(() => {
    if (ball) stageRef.current?.show(ball, accentColor);
  }, [ball, accentColor]);

  useImperativeHandle(ref, () => ({ captureThumbnail: () => stageRef.current?.captureThumbnail() ?? null }), []);

  return <div ref={elementRef} className="viewport-canvas" />;
}
