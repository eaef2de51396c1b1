// The publish form: its defaults and the genre and mood choices.
import type { Bilingual } from "../../shared/bilingual";
import { DEFAULT_SWATCH } from "../panel/swatches";

export interface PublishFormValues {
  name: string;
  accent: string;
  description: string;
  genre: string;
  mood: string;
  /** The typed, comma-separated text. */
  tags: string;
}

export function defaultPublishForm(playlistName: string): PublishFormValues {
  return { name: playlistName, accent: DEFAULT_SWATCH, description: "", genre: "mixed", mood: "", tags: "" };
}

export const GENRES: ReadonlyArray<[string, string]> = [
  ["mixed", "Mixed / Tổng hợp"],
  ["pop", "Pop"],
  ["rb", "R&B"],
  ["hiphop", "Hip-Hop"],
  ["rock", "Rock"],
  ["electronic", "Electronic"],
  ["jazz", "Jazz"],
  ["classical", "Classical"],
  ["lofi", "Lo-fi"],
  ["indie", "Indie"],
  ["acoustic", "Acoustic"],
  ["country", "Country"],
  ["latin", "Latin"],
  ["kpop", "K-Pop"],
  ["viet", "Nhạc Việt"],
];

export const ANY_MOOD: Bilingual = { vi: "Tuỳ chọn", en: "Any" };

export const MOODS: ReadonlyArray<[string, string]> = [
  ["chill", "Chill"],
  ["energetic", "Energetic"],
  ["happy", "Happy"],
  ["sad", "Sad"],
  ["study", "Study / Focus"],
  ["workout", "Workout"],
  ["party", "Party"],
  ["sleep", "Sleep / Relax"],
  ["romance", "Romance"],
];
