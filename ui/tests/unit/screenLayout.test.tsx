import type { ReactNode } from "react";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { PlayerContext } from "../../player/engine/PlayerContext";
import { createStore } from "../../shared/store";
import { initialPlayerState, type PlayerStore } from "../../player/engine/store";
import type { PlayerActions, PlayerState, Slide } from "../../player/engine/types";
import { PlayerLayout } from "../../player/screen/PlayerLayout";
import { LocalVideoLayer } from "../../player/engine/LocalVideoLayer";
import { renderWithShell } from "../support/renderShell";

const ACTION_NAMES: (keyof PlayerActions)[] = [
  "onPlayTracks", "onSelectChannel", "onLoadChannelTracks", "onToggleShuffle", "onOpenShorts", "onOpenTikTok",
  "togglePlaying", "setPlaying", "setVolume", "seek", "jumpTo", "advance", "toggleLike", "openSaveDialog",
  "saveToPlaylist", "share", "tapToUnmute", "setPanelOpen", "toggleSidebar", "setView", "attachFeed",
  "attachSlide", "scrollFeedBy",
];

type Call = { name: keyof PlayerActions; args: unknown[] };

/** Records every call; the few the tests follow change the store as the engine would. */
function fakeActions(store: PlayerStore): { actions: PlayerActions; calls: Call[] } {
  const calls: Call[] = [];
  const effects: Partial<Record<keyof PlayerActions, (...args: never[]) => void>> = {
    setVolume: (volume: number) => store.set({ volume }),
    toggleLike: (id: string) =>
      store.set((s) => {
        const likedIds = new Set(s.likedIds);
        if (!likedIds.delete(id)) likedIds.add(id);
        return { likedIds };
      }),
    openSaveDialog: (id: string | null) => store.set((s) => ({ saveTargetId: id === s.saveTargetId ? null : id })),
    setView: (view: PlayerState["view"]) => store.set({ view }),
  };
  const actions = Object.fromEntries(
    ACTION_NAMES.map((name) => [
      name,
      (...args: unknown[]) => {
        calls.push({ name, args });
        return (effects[name] as ((...a: unknown[]) => unknown) | undefined)?.(...args);
      },
    ]),
  ) as unknown as PlayerActions;
  return { actions, calls };
}

function slide(id: string, fields: Partial<Slide> = {}): Slide {
  return { id, title: "Song " + id, artist: "Artist", audioUrl: `https://media.test/${id}.mp3`, channelSlug: "background-music", ...fields };
}

const noVideoHooks = {
  requestFadeIn: () => {},
  onStopAllVideos: () => () => {},
  onStartFacebookWithSound: () => () => {},
};

function renderPlayer(state: Partial<PlayerState>, ui: ReactNode = <PlayerLayout />) {
  const store = createStore(initialPlayerState({ loading: false, ...state }));
  const { actions, calls } = fakeActions(store);
  renderWithShell(<PlayerContext.Provider value={{ store, actions, videoHooks: noVideoHooks }}>{ui}</PlayerContext.Provider>);
  const callsOf = (name: keyof PlayerActions) => calls.filter((c) => c.name === name).map((c) => c.args);
  return { store, callsOf };
}

const activeCard = () => screen.getAllByTestId("player-card").find((c) => c.dataset.active === "true")!;

function setWindowWidth(width: number) {
  const { happyDOM } = window as unknown as { happyDOM: { setViewport(v: { width: number }): void } };
  act(() => happyDOM.setViewport({ width }));
}

afterEach(() => setWindowWidth(1024));

describe("player layout", () => {
  it("shows the loading text while the first batch loads", () => {
    renderPlayer({ loading: true });
    expect(screen.getByText("Loading music…")).toBeTruthy();
    expect(screen.queryByTestId("player-card")).toBeNull();
  });

  it("registers the feed and every slide with the engine", () => {
    const { callsOf } = renderPlayer({ slides: [slide("1"), slide("2")] });
    const feed = screen.getByTestId("feed");
    expect(callsOf("attachFeed")).toEqual([[feed]]);
    const slides = feed.querySelectorAll("[data-slide-index]");
    expect([...slides].map((s) => s.getAttribute("data-slide-index"))).toEqual(["0", "1"]);
    expect(callsOf("attachSlide")).toEqual([[0, slides[0]], [1, slides[1]]]);
    expect(screen.getAllByTestId("player-card").map((c) => c.dataset.active)).toEqual(["true", "false"]);
    expect(screen.getByTestId("library-panel")).toBeTruthy();
  });

  it("names an untitled track by its id on the card and in the track list", () => {
    renderPlayer({ slides: [slide("x_abc123", { title: "", artist: "" })] });
    const card = activeCard();
    expect(within(card).getByText("Track abc123")).toBeTruthy();
    expect(within(card).getByText("Background Music")).toBeTruthy();
    expect(within(screen.getByTestId("track-list")).getByText("Track bc123")).toBeTruthy();
  });

  it("counts a like once the engine records it", () => {
    const { store } = renderPlayer({ slides: [slide("1")] });
    expect(screen.getByTestId("like-count").textContent).toBe("0");
    fireEvent.click(screen.getByRole("button", { name: "Like" }));
    expect(store.get().likedIds.has("1")).toBe(true);
    expect(screen.getByTestId("like-count").textContent).toBe("1");
  });

  it("gives back the volume the slider last set above 0", () => {
    const { store } = renderPlayer({ slides: [slide("1")], volume: 1 });
    const slider = within(activeCard()).getByRole("slider", { name: "Volume" });
    fireEvent.change(slider, { target: { value: "0.35" } });
    fireEvent.change(slider, { target: { value: "0" } });
    expect(store.get().volume).toBe(0);
    fireEvent.click(within(activeCard()).getByRole("button", { name: "Unmute" }));
    expect(store.get().volume).toBe(0.35);
    fireEvent.click(within(activeCard()).getByRole("button", { name: "Mute" }));
    expect(store.get().volume).toBe(0);
  });

  it("turns only the record's picture, under a still rim, grooves and centre", () => {
    renderPlayer({ slides: [slide("1", { thumbnailUrl: "https://media.test/1.jpg" })], playing: true });
    const record = within(activeCard()).getByTestId("record");
    const disc = within(record).getByTestId("record-disc");
    expect(disc.style.animation).toContain("vinylSpin");
    expect(disc.style.background).toContain("https://media.test/1.jpg");
    // A turned circle looks the same, and a still one is far cheaper to draw at every frame.
    expect(disc.children).toHaveLength(0);
    // A still square clips the turning picture, so a turn repaints no more than that square.
    expect(disc.parentElement!.className).toContain("overflow-hidden");
    expect(disc.parentElement!.style.animation).toBe("");
    expect(record.querySelectorAll(".rounded-full.border").length).toBe(7);
  });

  it("draws the active card's theme once on a canvas in place of its gradients", () => {
    const fills: string[] = [];
    const gradient = { addColorStop: () => {} };
    const painter = {
      setTransform: () => {}, save: () => {}, restore: () => {}, translate: () => {}, scale: () => {},
      createLinearGradient: () => gradient,
      createRadialGradient: () => gradient,
      fillRect: (...rect: number[]) => fills.push(rect.map(Math.round).join(",")),
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(painter as unknown as CanvasRenderingContext2D);
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(390);
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(708);
    try {
      renderPlayer({ slides: [slide("1"), slide("2")] });
      const [active, next] = screen.getAllByTestId("player-card");
      expect(within(active).getByTestId("card-backdrop")).toBeTruthy();
      // The diagonal over the whole card, then the two glows.
      expect(fills).toHaveLength(3);
      expect(fills[0]).toBe("0,0,390,708");
      expect(active.style.background).not.toContain("gradient");
      expect(within(next).queryByTestId("card-backdrop")).toBeNull();
      expect(next.style.background).toContain("gradient");
    } finally {
      vi.restoreAllMocks();
    }
  });

  it("keeps the card's gradients where its canvas cannot draw", () => {
    renderPlayer({ slides: [slide("1")] });
    expect(activeCard().style.background).toContain("gradient");
  });

  it("shows the download, then the check mark, then the seek bar and time", () => {
    const { store } = renderPlayer({ slides: [slide("1")], downloadProgress: 0 });
    const card = activeCard();
    expect(within(card).getByText("⬇ 0%")).toBeTruthy();
    expect(within(card).queryByText("-10s")).toBeNull();
    act(() => store.set({ downloadProgress: 100 }));
    expect(within(card).getByText("✓")).toBeTruthy();
    act(() => store.set({ downloadProgress: null, duration: 240, currentTime: 187 }));
    expect(within(card).queryByTestId("download-progress")).toBeNull();
    expect(within(card).getByTestId("current-time").textContent).toBe("3:07");
  });

  it("saves the dialog's track into a chosen playlist", () => {
    const playlists = [
      { id: "p1", name: "Road trip", tracks: [slide("a"), slide("b")] },
      { id: "p2", name: "Empty" },
    ];
    const { store, callsOf } = renderPlayer({ slides: [slide("1")], playlists, playlistError: "Failed to save track" });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(callsOf("openSaveDialog")).toEqual([["1"]]);
    const dialog = screen.getByRole("dialog", { name: "Save to Playlist" });
    expect(within(dialog).getByRole("alert").textContent).toBe("Failed to save track");
    expect(within(dialog).getByText("2 tracks")).toBeTruthy();
    expect(within(dialog).getByText("0 tracks")).toBeTruthy();
    fireEvent.click(within(dialog).getByText("Road trip"));
    expect(callsOf("saveToPlaylist")).toEqual([["p1"]]);

    act(() => store.set({ playlists: [], playlistError: "" }));
    expect(within(dialog).getByText("No playlists yet. Create one in the music library.")).toBeTruthy();
    act(() => store.set({ playlistsLoading: true }));
    expect(within(dialog).getByRole("status", { name: "Loading playlists" })).toBeTruthy();

    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("hides the feed behind the video views and returns from them", () => {
    const { store, callsOf } = renderPlayer({ slides: [slide("1")], view: "shorts" });
    expect(screen.getByTestId("feed").style.display).toBe("none");
    expect(screen.getByTestId("alt-view").style.left).toBe("320px");
    fireEvent.click(screen.getByText("✕ Close"));
    expect(callsOf("setView")).toEqual([["library"]]);
    expect(store.get().view).toBe("library");
    expect(screen.queryByTestId("alt-view")).toBeNull();
    expect(screen.getByTestId("feed").style.display).toBe("");
  });

  it("on a narrow window: overlay library, tap prompt and in-card buttons", () => {
    setWindowWidth(500);
    const { store, callsOf } = renderPlayer({ slides: [slide("1")], needsTap: true });
    expect(screen.queryByTestId("library-panel")).toBeNull();
    expect(screen.queryByTestId("track-list")).toBeNull();
    expect(screen.queryByTestId("action-column")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Open library" }));
    expect(callsOf("setPanelOpen")).toEqual([[true]]);
    act(() => store.set({ panelOpen: true }));
    expect(screen.getByTestId("library-panel")).toBeTruthy();
    fireEvent.click(screen.getByText("Tap to unmute"));
    expect(callsOf("tapToUnmute")).toHaveLength(1);
  });

  // The host's window is at least 800 px wide; half of a 1920 px screen is about 1000 px.
  it.each([
    [800, "menu"],
    [1000, "menu"],
    [1023, "menu"],
    [1024, "pinned"],
    [1400, "pinned"],
  ] as const)("at %i px the library is reachable (%s)", (width, how) => {
    setWindowWidth(width);
    const { store } = renderPlayer({ slides: [slide("1")] });
    if (how === "pinned") {
      expect(screen.getByTestId("library-panel")).toBeTruthy();
      expect(screen.getByRole("button", { name: "Hide sidebar" })).toBeTruthy();
      return;
    }
    expect(screen.queryByTestId("library-panel")).toBeNull();
    fireEvent.click(within(activeCard()).getByRole("button", { name: "Open library" }));
    act(() => store.set({ panelOpen: true }));
    expect(screen.getByTestId("library-panel")).toBeTruthy();
  });
});

describe("the video file layer", () => {
  it("scales the video to fit on black, clipped to the feed box", () => {
    const video = document.createElement("video");
    const clip = slide("local_v", { audioUrl: "asset://localhost/%2Fv.mp4", source: "local", isVideo: true });
    renderPlayer(
      { slides: [clip], videoElementMode: true, feedBox: { left: 320, top: 72, width: 700, height: 600 } },
      <LocalVideoLayer video={video} />,
    );
    const layer = screen.getByTestId("local-video-layer");
    expect(layer.contains(video)).toBe(true);
    expect(layer.className).toContain("overflow-hidden");
    expect(video.className.split(" ")).toEqual(expect.arrayContaining(["h-full", "w-full", "object-contain", "bg-black"]));
    expect(layer.style.width).toBe("700px");
  });
});
