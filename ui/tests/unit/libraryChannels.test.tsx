// The channels tab against the real kavun-services on loopback: the community list and its
// likes, the optimistic like and its rollback, reports, track lists with plays, the user's own
// channels and an unreachable service.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createCommunityClient } from "../../api/communityClient";
import type { Track } from "../../shared/track";
import { gatedFetch } from "../support/gatedFetch";
import { emulatorToken, startKavunServices, type RunningServices } from "../support/kavunServices";
import { libraryServices, noHost, renderLibrary } from "../support/renderLibrary";
import { fakeTokens } from "../support/tokens";

let services: RunningServices;
let channelId: string;

const ownerClient = () => createCommunityClient({ base: services.base, tokens: fakeTokens(emulatorToken("owner")), events: new EventTarget() });

beforeAll(async () => {
  services = await startKavunServices(window.location.origin);
  // Another user's playlist, published as a community channel with one like.
  const owner = ownerClient();
  const playlist = await owner.createPlaylist("Night Drive");
  await owner.addTrackToPlaylist(playlist.id, { id: "yt_aaaaaaaaaaa", title: "Neon", audioUrl: "yt:aaaaaaaaaaa" });
  await owner.publishChannel(playlist.id, { name: "Night Drive", accent: "#0f766e", description: "late roads" });
  await owner.toggleChannelLike(playlist.id, false);
  channelId = playlist.id;
}, 60_000);
afterAll(() => services?.stop());

const signedIn = (uid: string) => libraryServices(services.base, emulatorToken(uid), noHost);
const communityRow = () => screen.getByTestId("channel-" + channelId);
const likeButton = () => screen.getByTestId("like-" + channelId);
const likes = () => within(communityRow()).queryByTestId("likes-" + channelId)?.textContent ?? "0";

describe("channels tab", () => {
  it("never sends two like requests for one channel at once, even while another channel's runs", async () => {
    const gate = gatedFetch();
    const uid = "double";
    const community = createCommunityClient({ base: services.base, tokens: fakeTokens(emulatorToken(uid)), events: window, fetch: gate.fetch });
    renderLibrary({ ...signedIn(uid), community }, { uid });
    await screen.findByText("Night Drive", {}, { timeout: 5000 });
    const likeRequests = () => gate.sent.filter((r) => r === "POST /api/music/channel-like").length;
    const first = gate.hold((r) => r === "POST /api/music/channel-like");
    fireEvent.click(likeButton());
    await first.arrived;
    const second = gate.hold((r) => r === "POST /api/music/channel-like");
    fireEvent.click(screen.getByTestId("like-background-music"));
    await second.arrived;
    // The first channel's request still runs: its button stays disabled and a click sends nothing.
    expect((likeButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(likeButton());
    expect(likeRequests()).toBe(2);
    first.release();
    second.release();
    await waitFor(() => expect((likeButton() as HTMLButtonElement).disabled).toBe(false));
    await waitFor(() => expect((screen.getByTestId("like-background-music") as HTMLButtonElement).disabled).toBe(false));
    expect(likeRequests()).toBe(2);
    expect(likeButton().getAttribute("aria-pressed")).toBe("true");
    // Undo, so the other tests see the seeded counts.
    fireEvent.click(likeButton());
    fireEvent.click(screen.getByTestId("like-background-music"));
    await waitFor(() => expect(likeButton().getAttribute("aria-pressed")).toBe("false"));
    await waitFor(() => expect((likeButton() as HTMLButtonElement).disabled).toBe(false));
    await waitFor(() => expect((screen.getByTestId("like-background-music") as HTMLButtonElement).disabled).toBe(false));
  }, 30_000);

  it("lists the built-in and community channels with their likes", async () => {
    renderLibrary(signedIn("listener"), { uid: "listener" });
    expect(screen.getByTestId("channels-tab")).toBeTruthy();
    expect(within(screen.getByTestId("now-playing")).getByText("Background Music")).toBeTruthy();
    await screen.findByText("Community Channels");
    expect(within(communityRow()).getByText("Night Drive")).toBeTruthy();
    expect(within(communityRow()).getByText("1 ♥")).toBeTruthy();
    expect(likes()).toBe("1");
  });

  it("shows a like at once and keeps the service's answer", async () => {
    renderLibrary(signedIn("fan"), { uid: "fan" });
    await screen.findByText("Night Drive");
    const before = Number(likes());
    fireEvent.click(likeButton());
    expect(likes()).toBe(String(before + 1));
    expect(likeButton().getAttribute("aria-pressed")).toBe("true");
    await waitFor(() => expect((likeButton() as HTMLButtonElement).disabled).toBe(false));
    expect(likes()).toBe(String(before + 1));
    expect(likeButton().title).toBe("Unlike");
    // Undo, so the other tests see the seeded count.
    fireEvent.click(likeButton());
    await waitFor(() => expect(likeButton().getAttribute("aria-pressed")).toBe("false"));
    await waitFor(() => expect((likeButton() as HTMLButtonElement).disabled).toBe(false));
  });

  it("puts the count back when the service refuses the like", async () => {
    // Signed in as far as the page knows, but the token is expired: the service answers 401.
    renderLibrary(libraryServices(services.base, emulatorToken("stale", -60), noHost), { uid: "stale" });
    await screen.findByText("Night Drive");
    expect(likes()).toBe("1");
    fireEvent.click(likeButton());
    expect(likes()).toBe("2");
    await waitFor(() => expect(likes()).toBe("1"));
    expect(likeButton().getAttribute("aria-pressed")).toBe("false");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("disables likes while nobody is signed in", async () => {
    renderLibrary(libraryServices(services.base, null, noHost));
    await screen.findByText("Night Drive");
    expect((likeButton() as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId("like-background-music") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("reports", () => {
  async function report(token: string) {
    renderLibrary(libraryServices(services.base, token, noHost), { uid: "reporter" });
    await screen.findByText("Night Drive");
    fireEvent.click(within(communityRow()).getByTitle("Report this channel"));
    const dialog = screen.getByRole("dialog", { name: "Report Channel" });
    expect(within(dialog).getByText("Reporting: Night Drive")).toBeTruthy();
    const submit = within(dialog).getByRole("button", { name: "Submit report" }) as HTMLButtonElement;
    expect(submit.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText("Reason *"), { target: { value: "spam" } });
    fireEvent.change(within(dialog).getByLabelText("Details (optional)"), { target: { value: "x".repeat(600) } });
    expect((within(dialog).getByLabelText("Details (optional)") as HTMLTextAreaElement).value).toHaveLength(500);
    fireEvent.click(submit);
    return dialog;
  }

  it.each([
    ["the service takes it (201)", () => emulatorToken("reporter")],
    ["the service refuses it (401)", () => emulatorToken("reporter", -60)],
  ])("completes when %s: thanks, highlight, closes after 2 s", async (_name, token) => {
    const dialog = await report(token());
    await within(dialog).findByText("Report submitted");
    expect(within(dialog).getByText("Thank you for your feedback.")).toBeTruthy();
    expect(within(communityRow()).getByTitle("Report this channel").dataset.reported).toBe("true");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull(), { timeout: 4000 });
    expect(within(communityRow()).getByTitle("Report this channel").dataset.reported).toBeUndefined();
  });
});

describe("track lists", () => {
  const tracks: Track[] = [
    { id: "101", title: "Morning", artist: "Kavun", audioUrl: "https://m/101.mp3", durationSec: 205 },
    { id: "102", title: "", artist: "", audioUrl: "https://m/102.mp3", durationSec: 0 },
  ];

  it("plays from a row, counts plays and shows the channel's total plays", async () => {
    const client = ownerClient();
    for (let i = 0; i < 3; i++) client.reportTrackPlayed("101");
    await waitFor(async () => expect((await client.fetchTrackPlays(["101"]))["101"]).toBe(3));
    const { callsOf } = renderLibrary(signedIn("listener"), {
      uid: "listener",
      props: { selectedChannelSlug: "elsewhere", currentTrackId: "102" },
      channelTracks: { "background-music": tracks },
    });
    fireEvent.click(screen.getByTestId("channel-background-music"));
    expect(callsOf("onSelectChannel")).toEqual([["background-music"]]);
    const list = await screen.findByTestId("tracks-background-music");
    expect(callsOf("onLoadChannelTracks")).toEqual([["background-music"]]);
    expect(within(list).getByText("Play all (2)")).toBeTruthy();
    expect(within(list).getByText("3:25")).toBeTruthy();
    expect(within(list).getByText("Unknown")).toBeTruthy();
    expect(within(list).getByTestId("playing-marker")).toBeTruthy();
    await within(list).findByText("3▶");
    expect(within(list).getByTitle("3 plays")).toBeTruthy();
    fireEvent.click(within(list).getByText("Morning"));
    expect(callsOf("onPlayTracks")).toEqual([[tracks, 0, undefined, undefined]]);
    // Collapsed, the row keeps the total as its badge.
    fireEvent.click(screen.getByTestId("channel-background-music"));
    expect(screen.getByTestId("plays-background-music").textContent).toBe("3▶");
  });

  it("plays a community channel's tracks with its id and name", async () => {
    const channelTracks = [{ id: "yt_aaaaaaaaaaa", title: "Neon", artist: "", audioUrl: "yt:aaaaaaaaaaa" }];
    const { callsOf } = renderLibrary(signedIn("listener"), { uid: "listener", channelTracks: { [channelId]: channelTracks } });
    fireEvent.click(await screen.findByTestId("channel-" + channelId));
    fireEvent.click(await screen.findByText("Play all (1)"));
    expect(callsOf("onPlayTracks")).toEqual([[channelTracks, 0, channelId, "Night Drive"]]);
  });

  it("shows the empty state for a channel without tracks", async () => {
    renderLibrary(signedIn("listener"), { uid: "listener" });
    // The name is a button of its own (the keyboard presses it), with the controls beside it.
    const name = within(screen.getByTestId("channel-background-music")).getByRole("button", { expanded: false });
    expect(name.textContent).toBe("Background Musicm/background-music");
    fireEvent.click(name);
    expect(name.getAttribute("aria-expanded")).toBe("true");
    expect(await screen.findByText("No tracks")).toBeTruthy();
  });
});

describe("the user's own channels", () => {
  it("creates one with a derived label, keeps it in storage and deletes it", async () => {
    renderLibrary(signedIn("maker"), { uid: "maker" });
    fireEvent.click(screen.getByText("Create Channel"));
    const dialog = screen.getByRole("dialog", { name: "Create Channel" });
    const create = within(dialog).getByRole("button", { name: "Create" }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByLabelText("Channel name *"), { target: { value: "   " } });
    expect(create.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText("Channel name *"), { target: { value: "  Rainy   Days " } });
    fireEvent.click(within(dialog).getByRole("radio", { name: "#db2777" }));
    fireEvent.keyDown(within(dialog).getByLabelText("Channel name *"), { key: "Enter" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("New Channels")).toBeTruthy();
    const stored = JSON.parse(window.localStorage.getItem("music_user_channels")!);
    expect(stored).toMatchObject([{ name: "Rainy   Days", label: "rainy-days", accent: "#db2777" }]);
    expect(stored[0].id).toMatch(/^user_ch_[0-9a-z]+$/);
    fireEvent.click(screen.getByTestId("channel-" + stored[0].id));
    expect(screen.getByText("No tracks yet. Add tracks from your playlists.")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Delete channel"));
    expect(screen.queryByText("New Channels")).toBeNull();
    expect(JSON.parse(window.localStorage.getItem("music_user_channels")!)).toEqual([]);
  });

  it("finds every channel in All Channels and tunes to the chosen one", async () => {
    const { callsOf } = renderLibrary(signedIn("listener"), { uid: "listener" });
    await screen.findByText("Night Drive");
    fireEvent.click(screen.getByText("View All"));
    const dialog = screen.getByRole("dialog", { name: "All Channels" });
    expect(within(dialog).getAllByRole("button").map((b) => b.textContent)).toContain("Night Drivelate roads");
    fireEvent.change(within(dialog).getByPlaceholderText("Search channels…"), { target: { value: "ROADS" } });
    expect(within(dialog).queryByText("Background Music")).toBeNull();
    fireEvent.click(within(dialog).getByText("Night Drive"));
    expect(callsOf("onSelectChannel")).toEqual([[channelId]]);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByText("View All"));
    fireEvent.change(screen.getByPlaceholderText("Search channels…"), { target: { value: "zzz" } });
    expect(screen.getByText("No results")).toBeTruthy();
    fireEvent.click(screen.getByTestId("library-dialog-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("an unreachable community service", () => {
  it("shows the built-in channels only, and the playlists tab says what failed", async () => {
    // A port nobody listens on.
    const closed = libraryServices("http://127.0.0.1:9", emulatorToken("u"), noHost);
    renderLibrary(closed, { uid: "u" });
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(screen.getByTestId("channel-background-music")).toBeTruthy();
    expect(screen.queryByText("Community Channels")).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    expect(await screen.findByTestId("playlist-notice")).toBeTruthy();
  });
});
