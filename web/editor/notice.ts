/** How a notice is announced: politely as a status, or at once as an alert (a failure). */
export type NoticeTone = 'status' | 'alert';

/** Shows a notice in the studio's toast. */
export type NoticeHandler = (text: string, tone?: NoticeTone) => void;
