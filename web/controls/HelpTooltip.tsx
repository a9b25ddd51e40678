import { useEffect, useId, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { CircleQuestionMark } from 'lucide-react';

export interface HelpTooltipProps {
  /** The card's title; the button is named "Help: <label>". */
  label: string;
  children?: ReactNode;
}

// Where the card sits relative to the button, and the least room it keeps to the window's edges.
const cardOffsetX = -192;
const cardOffsetY = 29;
const windowMargin = 8;

/**
 * Places the card (fixed, so scrolling panels do not clip it) below the button, or above it when the
 * window has no room below, and keeps it inside the window horizontally.
 */
function placeCard(tooltip: HTMLElement) {
  const card = tooltip.querySelector<HTMLElement>('.tooltip-card');
  const button = tooltip.querySelector<HTMLElement>('button');
  if (!card || !button) return;
  const anchor = button.getBoundingClientRect();
  const width = card.offsetWidth;
  const height = card.offsetHeight;
  const viewWidth = document.documentElement.clientWidth;
  const viewHeight = document.documentElement.clientHeight;
  let left = anchor.left + cardOffsetX;
  left = Math.min(left, viewWidth - windowMargin - width);
  left = Math.max(left, windowMargin);
  let top = anchor.top + cardOffsetY;
  if (top + height > viewHeight - windowMargin) {
    const above = anchor.top - 5 - height;
    top = above >= windowMargin ? above : Math.max(windowMargin, viewHeight - windowMargin - height);
  }
  card.style.setProperty('--tooltip-left', `${Math.round(left)}px`);
  card.style.setProperty('--tooltip-top', `${Math.round(top)}px`);
}

/**
 * A question-mark button whose help card shows while it is hovered or holds focus. Escape hides the
 * card without moving the focus, also while only the pointer shows it; the card shows again the next
 * time the focus or the pointer comes to the tooltip. The Escape that hides a card goes no further,
 * so a dialog around the tooltip does not see it.
 */
export function HelpTooltip({ label, children }: HelpTooltipProps) {
  const cardId = useId();
  const ref = useRef<HTMLSpanElement>(null);
  const [dismissed, setDismissed] = useState(false);
  const [hovered, setHovered] = useState(false);
  const place = () => {
    if (ref.current) placeCard(ref.current);
  };
  const show = () => {
    setDismissed(false);
    place();
  };
  const holdsFocus = () => ref.current?.contains(document.activeElement) ?? false;
  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.key !== 'Escape' || dismissed) return;
    event.stopPropagation();
    setDismissed(true);
  };
  // A card shown by the pointer alone: Escape reaches the document, wherever the focus is.
  useEffect(() => {
    if (!hovered || dismissed) return;
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || holdsFocus()) return;
      event.stopPropagation();
      setDismissed(true);
    };
    document.addEventListener('keydown', onEscape, true);
    return () => document.removeEventListener('keydown', onEscape, true);
  }, [hovered, dismissed]);
  return (
    <span
      className={dismissed ? 'help-tooltip is-dismissed' : 'help-tooltip'}
      ref={ref}
      onPointerEnter={() => {
        setHovered(true);
        show();
      }}
      onPointerLeave={() => setHovered(false)}
      onFocus={(event) => {
        // Focus coming from outside; a move inside the tooltip leaves a dismissal as it is.
        if (!(event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget))) show();
      }}
      onKeyDown={onKeyDown}
    >
      <button type="button" aria-label={`Help: ${label}`} aria-describedby={cardId}>
        <CircleQuestionMark size={15} aria-hidden="true" />
      </button>
      <span className="tooltip-card" role="tooltip" id={cardId}>
        <strong>{label}</strong>
        {children}
      </span>
    </span>
  );
}
