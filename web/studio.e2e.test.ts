import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openStudio, type StudioSession } from './testing/browser';

describe('built page', () => {
  let session: StudioSession;
  beforeAll(async () => {
    session = await openStudio();
  });
  afterAll(async () => session?.close());

  it('mounts the interface without page errors', async () => {
    await session.page.waitForSelector('#root > *');
    expect(session.errors).toEqual([]);
  });
});
