// Reads the channel video files into the items of the channel video feed.
import type { VideoChannel } from "./registries";
import type { VideoItem } from "./trackMapping";

interface ChannelFileItem {
  id: string;
  coverUrl?: string | null;
  videoUrl?: string;
  hasVideo?: boolean;
  caption?: string;
}

export async function readChannelVideoItems(
  channels: readonly VideoChannel[],
  fetchFile: (path: string) => Promise<Response>,
): Promise<VideoItem[]> {
  const items: VideoItem[] = [];
  for (const channel of channels) {
    let file: { items?: ChannelFileItem[] };
    try {
      const response = await fetchFile(`/data/channels/${channel.slug}.json`);
      if (!response.ok) continue;
      file = await response.json();
    } catch {
      continue;
    }
    for (const item of file.items ?? []) {
      if (item.hasVideo !== true || !item.videoUrl) continue;
      items.push({
        id: item.id,
        channelSlug: channel.slug,
        channelName: channel.name,
        coverUrl: item.coverUrl ?? "",
        videoUrl: item.videoUrl,
        caption: item.caption ?? "",
      });
    }
  }
  return items;
}
