// The library panel's frame against the real kavun-services on loopback: when it shows, its
// backdrop and header buttons, the drag-resize, the stepping accent, the hover card, and the
// search tab's play and failure states.
import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createCommunityClient } from "../../api/communityClient";
import { emulatorToken, startKavunServices, type RunningServices } from "../support/kavunServices";
import { libraryServices, noHost, renderLibrary } from "../support/renderLibrary";
import { fakeTokens } from "../support/tokens";

let server: RunningServices;
let searches: string[] = [];

beforeAll(async () => {
  server = await startKavunServices(window.location.origin);
  // A published channel's YouTube track, which the offline search finds.
  const owner = createCommunityClient({ base: server.base, tokens: fakeTokens(emulatorToken("owner")), events: new EventTarget() });
  const seed = await owner.createPlaylist("Seed");
  await owner.addTrackToPlaylist(seed.id, { id: "yt_abcdefghijk", title: "Found & Lost", artist: "Someone", audioUrl: "yt:abcdefghijk", durationSec: 205 });
  await owner.publishChannel(seed.id, { name: "Seed" });
}, 60_000);
afterAll(() => server?.stop());
beforeEach(() => {
  searches = [];
});

function setWindowWidth(width: number) {
  const { happyDOM } = window as unknown as { happyDOM: { setViewport(v: { width: number }): void } };
  act(() => happyDOM.setViewport({ width }));
}
afterEach(() => {
  setWindowWidth(1024);
  vi.useRealTimers();
});

/** The page's services, with the music client's requests recorded. */
function services(token: string | null = emulatorToken("listener")) {
  const bound = libraryServices(server.base, token, noHost);
  const searchMusic = bound.music.searchMusic;
  bound.music = {
    ...bound.music,
    searchMusic: (query, limit) => {
      searches.push(query);
      return searchMusic(query, limit);
    },
  };
  return bound;
}
const panel = () => screen.queryByTestId("library-panel");

describe("showing the panel", () => {
  it("is pinned on wide windows at the given offsets, without a backdrop", () => {
    renderLibrary(services());
    expect(panel()!.style.cssText).toContain("left: 0px; top: 72px; width: 320px");
    expect(screen.queryByTestId("library-backdrop")).toBeNull();
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();
  });

  it.each([
    ["collapsed", { desktopCollapsed: true }, false],
    ["collapsed but opened", { desktopCollapsed: true, isOpen: true }, true],
    ["neither pinned nor open", { desktopPinned: false }, false],
  ])("on a wide window, %s → shown %s", (_name, props, shown) => {
    renderLibrary(services(), { props });
    expect(panel() !== null).toBe(shown);
  });

  it("on a narrow window draws nothing while closed", () => {
    setWindowWidth(800);
    renderLibrary(services());
    expect(panel()).toBeNull();
  });

  it("on a narrow window, opened: backdrop and close button call onClose, the video views close it too", () => {
    setWindowWidth(800);
    const { callsOf } = renderLibrary(services(), { props: { isOpen: true, isShortsActive: true } });
    expect(panel()!.style.cssText).toContain("left: 0px; top: 72px; width: 300px");
    expect(screen.queryByTestId("library-resize")).toBeNull();
    fireEvent.click(screen.getByTestId("library-backdrop"));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.getByRole("button", { name: "Shorts" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "TikTok Music" }));
    expect(callsOf("onOpenTikTok")).toHaveLength(1);
    expect(callsOf("onClose")).toHaveLength(3);
  });

  it("opens the video views without closing anything on a wide window", () => {
    const { callsOf } = renderLibrary(services());
    fireEvent.click(screen.getByRole("button", { name: "Shorts" }));
    expect(callsOf("onOpenShorts")).toHaveLength(1);
    expect(callsOf("onClose")).toHaveLength(0);
  });
});

describe("resizing", () => {
  it("follows the pointer from the press until release, within 260…540 px", () => {
    renderLibrary(services());
    const handle = screen.getByTestId("library-resize");
    fireEvent.mouseDown(handle, { clientX: 320 });
    fireEvent.mouseMove(window, { clientX: 400 });
    expect(panel()!.style.width).toBe("400px");
    fireEvent.mouseMove(window, { clientX: 1000 });
    expect(panel()!.style.width).toBe("540px");
    fireEvent.mouseMove(window, { clientX: 0 });
    expect(panel()!.style.width).toBe("260px");
    fireEvent.mouseMove(window, { clientX: 350 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 500 });
    expect(panel()!.style.width).toBe("350px");
  });
});

describe("colours", () => {
  it("steps to the next accent every 60 s while none is chosen, and keeps a chosen one", () => {
    vi.useFakeTimers();
    renderLibrary(services());
    const accent = () => panel()!.dataset.accent;
    expect(accent()).toBe("0");
    act(() => vi.advanceTimersByTime(59_000));
    expect(accent()).toBe("0");
    act(() => vi.advanceTimersByTime(1_000));
    expect(accent()).toBe("1");
    act(() => vi.advanceTimersByTime(60_000 * 11));
    expect(accent()).toBe("0");
  });

  it("uses the chosen accent", () => {
    vi.useFakeTimers();
    window.localStorage.setItem("zemora-music-accent", "5");
    renderLibrary(services());
    expect(panel()!.dataset.accent).toBe("5");
    act(() => vi.advanceTimersByTime(120_000));
    expect(panel()!.dataset.accent).toBe("5");
  });
});

describe("hover card", () => {
  it("shows beside the panel and goes 80 ms after the pointer leaves, unless it enters another row", () => {
    vi.useFakeTimers();
    renderLibrary(services());
    const row = screen.getByTestId("channel-background-music");
    fireEvent.mouseEnter(row);
    const card = screen.getByTestId("library-hover-card");
    expect(card.style.left).toBe("330px");
    expect(within(card).getByText("Background Music")).toBeTruthy();
    expect(within(card).getByText("m/background-music")).toBeTruthy();
    fireEvent.mouseLeave(row);
    act(() => vi.advanceTimersByTime(79));
    fireEvent.mouseEnter(row);
    act(() => vi.advanceTimersByTime(200));
    expect(screen.getByTestId("library-hover-card")).toBeTruthy();
    fireEvent.mouseLeave(row);
    act(() => vi.advanceTimersByTime(80));
    expect(screen.queryByTestId("library-hover-card")).toBeNull();
  });
});

describe("search tab", () => {
  it("sends the trimmed text, plays the selected result and closes the panel", async () => {
    const { callsOf } = renderLibrary(services(), { uid: "u" });
    fireEvent.click(screen.getByRole("tab", { name: "Search" }));
    expect(screen.getByText("Search any song, select it and play or add to playlist")).toBeTruthy();
    const field = screen.getByLabelText("Search YouTube…");
    fireEvent.change(field, { target: { value: "  found & " } });
    expect(screen.getByText("No results found")).toBeTruthy();
    fireEvent.submit(field.closest("form")!);
    expect(screen.getByText("Searching YouTube…")).toBeTruthy();
    const row = await screen.findByTestId("result-yt_abcdefghijk");
    expect(searches).toEqual(["found &"]);
    expect(within(row).getByText("Someone · 3:25")).toBeTruthy();
    fireEvent.click(within(row).getByText("Found & Lost"));
    fireEvent.click(within(row).getByRole("button", { name: "Play" }));
    expect(callsOf("onPlayTracks")).toEqual([[[expect.objectContaining({ id: "yt_abcdefghijk", audioUrl: "yt:abcdefghijk", durationSec: 205 })], 0]]);
    expect(callsOf("onClose")).toHaveLength(1);
    fireEvent.click(within(row).getByText("Found & Lost"));
    expect(within(row).queryByRole("button", { name: "Play" })).toBeNull();
  });

  it("shows the service's refusal in the warning box", async () => {
    // Signed in as far as the page knows, with an expired token.
    renderLibrary(services(emulatorToken("u", -60)), { uid: "u" });
    fireEvent.click(screen.getByRole("tab", { name: "Search" }));
    fireEvent.change(screen.getByLabelText("Search YouTube…"), { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "Search" }));
    const box = await screen.findByRole("alert");
    expect(box.textContent).toBe("⚠️ Search failedInvalid ID token: expired");
  });

  it("keeps the search button off for blank text and speaks Vietnamese when asked", () => {
    window.localStorage.setItem("zemora-music-language", "vi");
    renderLibrary(services(), { uid: "u" });
    fireEvent.click(screen.getByRole("tab", { name: "Tìm" }));
    expect((screen.getByRole("button", { name: "Tìm" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("Tìm kiếm trên YouTube")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Tìm bài hát trên YouTube…"), { target: { value: "   " } });
    fireEvent.submit(screen.getByLabelText("Tìm bài hát trên YouTube…").closest("form")!);
    expect(searches).toEqual([]);
  });
});
