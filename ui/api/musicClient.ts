// Client of the music service: YouTube search, upload of a local file, trending videos.
import { base64OfBytes, componentEncode } from "./encoding";
import { memberOf, successJson } from "./replies";
import { createServiceRequests, pageFetch } from "./request";
import type { TokenSource } from "./tokenSource";

export interface MusicSearchResult {
  youtube_id: string;
  title: string;
  artist: string;
  duration_sec: number;
  thumbnail: string;
}

export interface UploadMeta {
  title?: string;
  artist?: string;
  durationSec?: number;
  coverUrl?: string;
  sourceTrackId?: string;
}

export interface TrendingItem {
  youtube_id?: string;
  title?: string;
  channel?: string;
  source_tag?: string;
  view_count?: number;
  youtube_url?: string;
  [extra: string]: unknown;
}

export interface MusicClientOptions {
  base: string;
  tokens: Pick<TokenSource, "requireIdToken">;
  fetch?: typeof fetch;
  now?: () => number;
}

export function createMusicClient(options: MusicClientOptions) {
  const root = options.base + "/api/v1/music";
  const http = pageFetch(options);
  const requests = createServiceRequests(http, "detail");
  const now = options.now ?? Date.now;

  async function searchMusic(query: string, limit = 10): Promise<MusicSearchResult[]> {
    const token = await options.tokens.requireIdToken();
    const url = `${root}/search?q=${componentEncode(query)}&limit=${limit}&_t=${now()}`;
    const reply = await requests.call("GET", url, token, "Search failed");
    // Anything but a list is not an answer to a search (an empty list is "no results").
    if (!Array.isArray(reply)) throw new Error("Search failed");
    return reply as MusicSearchResult[];
  }

  async function uploadLocalTrack(fileUrl: string, fileName: string, meta: UploadMeta = {}): Promise<string> {
    const token = await options.tokens.requireIdToken();
    const file = await http(fileUrl);
    if (!file.ok) throw new Error("Cannot read local file: " + fileName);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const body = {
      audio_base64: base64OfBytes(bytes),
      filename: fileName,
      title: meta.title ?? fileName,
      artist: meta.artist ?? "",
      duration_sec: meta.durationSec ?? 0,
      cover_url: meta.coverUrl ?? "",
      source_track_id: meta.sourceTrackId ?? "",
    };
    const reply = await requests.call("POST", `${root}/upload-local`, token, "Upload failed", body);
    // A reply without a text address gives nothing to play: the upload failed.
    const publicUrl = memberOf(reply, "public_url");
    if (typeof publicUrl !== "string" || publicUrl === "") throw new Error("Upload failed");
    return publicUrl;
  }

  async function fetchTrendingMusic(language: string, limit: number, offset: number): Promise<{ items: TrendingItem[] }> {
    const url = `${options.base}/api/v1/trending/music?lang=${language}&limit=${limit}&offset=${offset}`;
    const response = await http(url);
    const body = await successJson(response);
    const items = memberOf(body, "items") ?? memberOf(body, "data") ?? [];
    return { ...(body as object), items: Array.isArray(items) ? (items as TrendingItem[]) : [] };
  }

  return { searchMusic, uploadLocalTrack, fetchTrendingMusic };
}

export type MusicClient = ReturnType<typeof createMusicClient>;
