/** A visible text in both languages; screens pick one with the language setting. */
export interface Bilingual {
  vi: string;
  en: string;
}

export function pick(text: Bilingual, isVietnamese: boolean): string {
  return isVietnamese ? text.vi : text.en;
}
