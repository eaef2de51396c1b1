import { describe, expect, it } from "vitest";
import { deriveMediaIds } from "../../library/deriveMediaIds";
import type { Track } from "../../shared/track";

const base: Track = { id: "1", title: "t", audioUrl: "" };

describe("deriveMediaIds", () => {
  it.each([
    ["yt:abc", { youtubeId: "abc" }],
    ["tt:7301", { tiktokId: "7301" }],
    ["fb:123", { facebookId: "123" }],
    ["fbreel:456", { facebookId: "456", facebookIsReel: true }],
    ["https://x/a.mp3", {}],
    ["", {}],
  ])("%s → %j", (audioUrl, ids) => {
    const track = deriveMediaIds({ ...base, audioUrl });
    expect(track).toEqual({ ...base, audioUrl, ...ids });
    expect("facebookIsReel" in track).toBe("facebookIsReel" in ids);
  });

  it("keeps fields the track already has", () => {
    const track = deriveMediaIds({ ...base, audioUrl: "yt:new", youtubeId: "old" });
    expect(track.youtubeId).toBe("old");
    const reel = deriveMediaIds({ ...base, audioUrl: "fbreel:9", facebookId: "keep" });
    expect(reel).toMatchObject({ facebookId: "keep", facebookIsReel: true });
  });
});
