// The studio's one notice at a time: the toast's text, how long it shows and the two live regions
// that announce it (politely as a status, at once as an alert).
import { useCallback, useEffect, useState } from 'react';

/** How a notice is announced: politely as a status, or at once as an alert (a failure). */
export type NoticeTone = 'status' | 'alert';

/** Shows a notice in the studio's toast. */
export type NoticeHandler = (text: string, tone?: NoticeTone) => void;

export const noticeDurationMs = 3500;

/** The toast's text and how it is announced. */
export interface Notice {
  text: string;
  tone: NoticeTone;
}

/** The text of a failure: its message, or the thrown value's text when it carries none. */
export function failureMessage(failure: unknown): string {
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return String(failure);
}

export interface Notices {
  notice: Notice | null;
  /** Shows a text (none hides the toast). Each new text shows for its own full time; the same text again does not restart it. */
  setNotice: (text: string | null, tone?: NoticeTone) => void;
  /** Shows a failure's message as an alert. */
  showFailure: (failure: unknown) => void;
}

export function useNotices(): Notices {
  const [notice, setNoticeState] = useState<Notice | null>(null);
  const setNotice = useCallback((text: string | null, tone: NoticeTone = 'status') => {
    setNoticeState((shown) => {
      if (!text) return null;
      return shown && shown.text === text && shown.tone === tone ? shown : { text, tone };
    });
  }, []);
  const showFailure = useCallback((failure: unknown) => setNotice(failureMessage(failure), 'alert'), [setNotice]);
  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => setNoticeState(null), noticeDurationMs);
    return () => clearTimeout(timer);
  }, [notice]);
  return { notice, setNotice, showFailure };
}

/** The two live regions stay in the page so that every notice placed in them is announced. */
export function NoticeRegions({ notice }: { notice: Notice | null }) {
  return (
    <>
      <div className="notice-region" role="status" aria-live="polite">
        {notice?.tone === 'status' && <div className="toast">{notice.text}</div>}
      </div>
      <div className="notice-region" role="alert">
        {notice?.tone === 'alert' && <div className="toast">{notice.text}</div>}
      </div>
    </>
  );
}
