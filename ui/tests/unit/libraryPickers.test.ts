import { afterEach, describe, expect, it, vi } from "vitest";
import type { DialogOptions, HostFiles } from "../../library/local/hostFiles";
import { pickAudioFiles, pickAudioFolder, type PickerContext } from "../../library/local/pickers";
import { PROBE_LIMIT_MS, probeDuration } from "../../library/local/probeDuration";

afterEach(() => vi.useRealTimers());

/** A detached audio element whose metadata arrives when the test says so. */
function fakeAudio() {
  const audio = document.createElement("audio");
  Object.defineProperty(audio, "duration", { configurable: true, value: Number.NaN });
  return {
    audio,
    metadata(duration: number) {
      Object.defineProperty(audio, "duration", { configurable: true, value: duration });
      audio.onloadedmetadata?.(new Event("loadedmetadata"));
    },
  };
}

describe("length probe", () => {
  it.each([
    ["metadata with a length", (a: ReturnType<typeof fakeAudio>) => a.metadata(187.4), 187.4],
    ["metadata without a length", (a: ReturnType<typeof fakeAudio>) => a.metadata(Number.POSITIVE_INFINITY), 0],
    ["an error", (a: ReturnType<typeof fakeAudio>) => a.audio.onerror?.(new Event("error")), 0],
  ])("resolves on %s and detaches the source", async (_name, happen, seconds) => {
    const fake = fakeAudio();
    const probe = probeDuration("asset://localhost/a.mp3", () => fake.audio);
    expect(fake.audio.preload).toBe("metadata");
    expect(fake.audio.getAttribute("src")).toBe("asset://localhost/a.mp3");
    happen(fake);
    expect(await probe).toBe(seconds);
    expect(fake.audio.getAttribute("src")).toBeNull();
  });

  it("gives 0 after 4 seconds without an answer", async () => {
    vi.useFakeTimers();
    const fake = fakeAudio();
    let result: number | null = null;
    void probeDuration("asset://localhost/slow.mp3", () => fake.audio).then((s) => (result = s));
    await vi.advanceTimersByTimeAsync(PROBE_LIMIT_MS - 1);
    expect(result).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBe(0);
    fake.metadata(30);
    expect(result).toBe(0);
  });
});

function pickerContext(answer: unknown, listing: Array<{ name: string; path: string }> = []) {
  const dialogs: DialogOptions[] = [];
  const listed: string[] = [];
  const probed: string[] = [];
  const host: HostFiles = {
    openDialog: async (options) => {
      dialogs.push(options);
      return answer;
    },
    copyFilesToPlaylistDir: async () => [],
    readAudioFilesInDir: async (dir) => {
      listed.push(dir);
      return listing;
    },
    fileUrl: (path) => "asset://localhost/" + encodeURIComponent(path),
  };
  const context: PickerContext = {
    host,
    now: () => 1000,
    random: () => 0,
    probe: async (url) => {
      probed.push(url);
      return 42;
    },
  };
  return { context, dialogs, listed, probed };
}

describe("pickers", () => {
  it("asks for several files with the 14-extension filter and probes the audio ones", async () => {
    const { context, dialogs, probed } = pickerContext(["/m/a-b.mp3", "/v/C.MKV"]);
    const tracks = await pickAudioFiles(context);
    expect(dialogs).toEqual([
      { multiple: true, filters: [{ name: "Audio & Video", extensions: ["mp3", "flac", "m4a", "wav", "ogg", "aac", "opus", "wma", "aiff", "mp4", "mov", "webm", "mkv", "m4v"] }] },
    ]);
    expect(probed).toEqual(["asset://localhost/%2Fm%2Fa-b.mp3"]);
    expect(tracks.map((t) => [t.title, t.durationSec, t.isVideo, t.filePath])).toEqual([
      ["a b", 42, false, "/m/a-b.mp3"],
      ["C", 0, true, "/v/C.MKV"],
    ]);
  });

  it.each([
    ["cancelled", null, 0],
    ["one path", "/m/only.flac", 1],
  ])("file picker, %s", async (_name, answer, count) => {
    expect(await pickAudioFiles(pickerContext(answer).context)).toHaveLength(count);
  });

  it.each([
    ["cancelled", null, [{ name: "a.mp3", path: "/m/a.mp3" }]],
    ["a list instead of one folder", ["/m"], [{ name: "a.mp3", path: "/m/a.mp3" }]],
    ["an empty folder", "/m", []],
  ])("folder picker gives nothing when %s", async (_name, answer, listing) => {
    expect(await pickAudioFolder(pickerContext(answer, listing).context)).toBeNull();
  });

  it("lists the chosen folder and names the result after it", async () => {
    const { context, dialogs, listed } = pickerContext("/home/u/Tunes/", [
      { name: "B.MP3", path: "/home/u/Tunes/B.MP3" },
      { name: "clip.mp4", path: "/home/u/Tunes/clip.mp4" },
    ]);
    const picked = await pickAudioFolder(context);
    expect(dialogs).toEqual([{ directory: true, multiple: false }]);
    expect(listed).toEqual(["/home/u/Tunes/"]);
    expect(picked?.folderName).toBe("Tunes");
    expect(picked?.tracks.map((t) => [t.title, t.durationSec, t.isVideo])).toEqual([
      ["B", 42, false],
      ["clip", 0, true],
    ]);
  });
});
