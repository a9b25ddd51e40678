/** The ids of the template catalogue, in catalogue order; the design record's `template` key holds one. */
export const templateIds = [
  'creative',
  'ping-pong',
  'tennis',
  'football',
  'basketball',
  'volleyball',
  'baseball',
  'rugby',
  'golf',
  'massage',
  'pet-toy',
  'stand',
] as const;
export type TemplateId = (typeof templateIds)[number];
