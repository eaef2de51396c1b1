// The playlists tab against the real kavun-services on loopback: the signed-out state, create,
// add through search and links, rename, remove, delete, filters, reloads on the change event,
// and publishing with uploads of copied local files.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createCommunityClient } from "../../api/communityClient";
import { createMusicClient } from "../../api/musicClient";
import { createLibraryModel } from "../../library/panel/libraryModel";
import type { LibraryServices } from "../../library/panel/libraryServices";
import { defaultPublishForm } from "../../library/playlists/publishOptions";
import type { Track } from "../../shared/track";
import { gatedFetch, type GatedFetch } from "../support/gatedFetch";
import { emulatorToken, startKavunServices, type RunningServices } from "../support/kavunServices";
import { libraryServices, noHost, renderLibrary } from "../support/renderLibrary";
import { fakeTokens } from "../support/tokens";

let services: RunningServices;
let files: string;

const clientOf = (uid: string, events: EventTarget = new EventTarget()) =>
  createCommunityClient({ base: services.base, tokens: fakeTokens(emulatorToken(uid)), events });
const asset = (path: string) => "asset://localhost/" + encodeURIComponent(path);

beforeAll(async () => {
  services = await startKavunServices(window.location.origin);
  files = mkdtempSync(join(tmpdir(), "kavun-library-files-"));
  // A published channel whose YouTube track the offline search finds.
  const owner = clientOf("owner");
  const seed = await owner.createPlaylist("Seed");
  await owner.addTrackToPlaylist(seed.id, { id: "yt_LofiRain01", title: "Lofi Rain Study", artist: "Kavun", audioUrl: "yt:LofiRain01" });
  await owner.publishChannel(seed.id, { name: "Seed" });
}, 60_000);
afterAll(async () => {
  await services?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

function openPlaylists(uid: string | null, extra: Parameters<typeof renderLibrary>[1] = {}) {
  const rendered = renderLibrary(libraryServices(services.base, uid === null ? null : emulatorToken(uid), noHost), { uid, ...extra });
  fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
  return rendered;
}

/** The panel's services for `uid`, both clients going through the gated fetch. */
function servicesThrough(gate: GatedFetch, uid: string): LibraryServices {
  const tokens = fakeTokens(emulatorToken(uid));
  return {
    ...libraryServices(services.base, emulatorToken(uid), noHost),
    community: createCommunityClient({ base: services.base, tokens, events: window, fetch: gate.fetch }),
    music: createMusicClient({ base: services.base, tokens, fetch: gate.fetch }),
  };
}

/** A small MP3-looking file of its own content. */
function audioFile(name: string, fill: number): string {
  const path = join(files, name);
  writeFileSync(path, Buffer.concat([Buffer.from("ID3"), Buffer.alloc(64, fill)]));
  return path;
}

const uploadedUrl = new RegExp(`^http://127\\.0\\.0\\.1:\\d+/media/uploads/[0-9a-f]{2}/[0-9a-f]{64}\\.mp3$`);

const rowOf = (name: string) => screen.getByText(name).closest("li") as HTMLElement;
const names = async (uid: string) => (await clientOf(uid).listPlaylists()).map((p) => p.name);

describe("signed out", () => {
  it("offers sign-in and no publish buttons", async () => {
    let asked = 0;
    openPlaylists(null, { signIn: async () => void asked++ });
    expect(screen.getByText("Not signed in")).toBeTruthy();
    expect(screen.getByText("Sign in to see your playlists")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(asked).toBe(1);
    expect(screen.queryByTitle("Publish as channel")).toBeNull();
  });

  it("starts on the playlists tab when the player last played a playlist", () => {
    window.localStorage.setItem("music_last_ctx", JSON.stringify({ type: "playlist", id: "p", name: "P", tracks: [] }));
    renderLibrary(libraryServices(services.base, null, noHost));
    expect(screen.getByRole("tab", { name: "Playlist" }).getAttribute("aria-selected")).toBe("true");
  });
});

describe("create", () => {
  it("does nothing for a blank name and sends a trimmed one", async () => {
    openPlaylists("creator");
    await screen.findByText("No playlists yet");
    fireEvent.click(screen.getByRole("button", { name: "Playlist" }));
    const field = screen.getByLabelText("Playlist name…");
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await act(() => new Promise((r) => setTimeout(r, 100)));
    expect(await names("creator")).toEqual([]);
    fireEvent.change(field, { target: { value: "  Road Trip  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await screen.findByText("Road Trip");
    expect(await names("creator")).toEqual(["Road Trip"]);
    expect(screen.queryByTestId("create-playlist-form")).toBeNull();
    expect(screen.getByText("Empty playlist")).toBeTruthy();
  });

  it("keeps the form open with the service's message for a name past its limit", async () => {
    openPlaylists("wordy");
    fireEvent.click(screen.getByRole("button", { name: "Playlist" }));
    fireEvent.change(screen.getByLabelText("Playlist name…"), { target: { value: "n".repeat(201) } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe('Member "name" must be at most 200 characters');
    expect(screen.getByTestId("create-playlist-form")).toBeTruthy();
    fireEvent.keyDown(screen.getByLabelText("Playlist name…"), { key: "Escape" });
    expect(screen.queryByTestId("create-playlist-form")).toBeNull();
  });
});

describe("adding, renaming, removing and deleting", () => {
  it("adds a search result once, marks it added and checked", async () => {
    const uid = "adder";
    await clientOf(uid).createPlaylist("Study");
    openPlaylists(uid);
    await screen.findByText("Study");
    fireEvent.click(screen.getByRole("tab", { name: "Search" }));
    fireEvent.change(screen.getByLabelText("Search YouTube…"), { target: { value: "  lofi rain " } });
    fireEvent.click(screen.getByRole("button", { name: "Search" }));
    const result = await screen.findByTestId("result-yt_LofiRain01");
    fireEvent.click(within(result).getByText("Lofi Rain Study"));
    fireEvent.click(within(result).getByRole("button", { name: "Add to playlist" }));
    const dialog = screen.getByRole("dialog", { name: "Add to Playlist" });
    expect(within(dialog).getByText("0 tracks")).toBeTruthy();
    fireEvent.click(within(dialog).getByText("Study"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const added = within(result).getByRole("button", { name: "Added" }) as HTMLButtonElement;
    expect(added.disabled).toBe(true);
    const [study] = await clientOf(uid).listPlaylists();
    expect(study.tracks).toEqual([
      { id: "yt_LofiRain01", title: "Lofi Rain Study", artist: "Kavun", audioUrl: "yt:LofiRain01", durationSec: 0, source: "youtube", thumbnailUrl: "https://i.ytimg.com/vi/LofiRain01/hqdefault.jpg", youtubeId: "LofiRain01" },
    ]);

    // Again from the track's menu: checked, and adding it again keeps one copy.
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    fireEvent.click(rowOf("Study").querySelector("[aria-expanded]")!);
    fireEvent.contextMenu(await screen.findByTestId("track-yt_LofiRain01"), { clientX: 5000, clientY: 5000 });
    const menu = screen.getByTestId("track-menu");
    expect(menu.style.left).toBe(window.innerWidth - 200 + "px");
    fireEvent.click(within(menu).getByText("Add to another playlist"));
    const again = screen.getByRole("dialog", { name: "Add to Playlist" });
    expect(within(again).getByText("Study").closest("button")!.dataset.held).toBe("true");
    fireEvent.click(within(again).getByText("Study"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect((await clientOf(uid).listPlaylists())[0].tracks).toHaveLength(1);
    expect(within(rowOf("Study")).getByText("1 tracks")).toBeTruthy();
  });

  it("a finished add closes only the dialog it was started from", async () => {
    const uid = "two-dialogs";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Keepers");
    await owner.addTrackToPlaylist(playlist.id, { id: "yt_GGGGGGGGGGG", title: "Gee", audioUrl: "yt:GGGGGGGGGGG" });
    const gate = gatedFetch();
    renderLibrary(servicesThrough(gate, uid), { uid });
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    await screen.findByText("Keepers");
    fireEvent.click(rowOf("Keepers").querySelector("[aria-expanded]")!);
    fireEvent.contextMenu(await screen.findByTestId("track-yt_GGGGGGGGGGG"));
    fireEvent.click(within(screen.getByTestId("track-menu")).getByText("Add to another playlist"));
    const adding = gate.hold((r) => r === `POST /api/music/playlists/${playlist.id}/tracks`);
    fireEvent.click(within(screen.getByRole("dialog", { name: "Add to Playlist" })).getByText("Keepers"));
    await adding.arrived;
    // The user leaves that dialog and opens another before the add finishes.
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByTitle("Publish as channel"));
    adding.release();
    await waitFor(() => expect(gate.inFlight(`POST /api/music/playlists/${playlist.id}/tracks`)).toBe(0));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(screen.getByRole("dialog", { name: "Publish as Community Channel" })).toBeTruthy();
  }, 30_000);

  it("shows a stored track whose members have the wrong type with empty texts", async () => {
    const uid = "odd-tracks";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Odd");
    // The service keeps a track's other members as they were sent.
    await owner.addTrackToPlaylist(playlist.id, { id: "odd_1", title: "Odd One", audioUrl: "yt:odd", artist: { name: "x" }, durationSec: "long", thumbnailUrl: 7 } as unknown as Track);
    const { callsOf } = openPlaylists(uid);
    await screen.findByText("Odd", {}, { timeout: 5000 });
    fireEvent.click(rowOf("Odd").querySelector("[aria-expanded]")!);
    const row = await screen.findByTestId("track-odd_1");
    expect(within(row).getByText("Odd One")).toBeTruthy();
    fireEvent.click(within(row).getByText("Odd One"));
    const [[played]] = callsOf("onPlayTracks") as [[Track[]]];
    expect(played[0]).toMatchObject({ id: "odd_1", artist: "", durationSec: 0 });
  }, 30_000);

  it("turns a pasted link into a track, or says the link is not supported", async () => {
    const uid = "paster";
    await clientOf(uid).createPlaylist("Links");
    const { callsOf } = openPlaylists(uid);
    await screen.findByText("Links");
    fireEvent.click(screen.getByRole("tab", { name: "Import" }));
    const youtube = within(screen.getByTestId("youtube-card")).getByRole("textbox");
    fireEvent.change(youtube, { target: { value: "see https://youtu.be/dQw4w9WgXc" } });
    fireEvent.click(within(screen.getByTestId("facebook-card")).getByRole("button", { name: "Play now" }));
    expect(screen.getAllByText("Invalid URL. Only YouTube and Facebook Reel links are supported.")).toHaveLength(2);
    fireEvent.change(youtube, { target: { value: "https://www.facebook.com/reel/777" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(youtube, { key: "Enter" });
    fireEvent.click(within(screen.getByRole("dialog")).getByText("Links"));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect((youtube as HTMLInputElement).value).toBe("");
    expect((await clientOf(uid).listPlaylists())[0].tracks?.[0]).toMatchObject({ id: "fb_777", audioUrl: "fbreel:777", facebookIsReel: true });
    fireEvent.change(youtube, { target: { value: "https://www.youtube.com/watch?v=dQw4w9WgXcQ" } });
    fireEvent.click(within(screen.getByTestId("youtube-card")).getByRole("button", { name: "Play now" }));
    expect(callsOf("onPlayTracks")).toEqual([[[expect.objectContaining({ id: "yt_dQw4w9WgXcQ" })], 0]]);
    expect(callsOf("onClose")).toHaveLength(1);
  });

  it("renames through the menu, ignores a blank title, removes, then deletes the emptied playlist", async () => {
    const uid = "editor";
    const editor = clientOf(uid);
    const playlist = await editor.createPlaylist("Edits");
    await editor.addTrackToPlaylist(playlist.id, { id: "a/b#1", title: "Old", audioUrl: "yt:AAAAAAAAAAA" });
    openPlaylists(uid);
    fireEvent.click((await screen.findByText("Edits")).closest("[aria-expanded]")!);
    expect(screen.queryByTitle("Delete playlist")).toBeNull();
    const rename = async (title: string) => {
      fireEvent.contextMenu(screen.getByTestId("track-a/b#1"), { clientX: 10, clientY: 10 });
      fireEvent.click(within(screen.getByTestId("track-menu")).getByText("Rename"));
      const field = screen.getByLabelText("Rename");
      fireEvent.change(field, { target: { value: title } });
      fireEvent.keyDown(field, { key: "Enter" });
    };
    await rename("  New title ");
    await screen.findByText("New title");
    expect((await editor.listPlaylists())[0].tracks?.[0].title).toBe("New title");
    await rename("   ");
    expect(screen.getByText("New title")).toBeTruthy();
    await act(() => new Promise((r) => setTimeout(r, 100)));
    expect((await editor.listPlaylists())[0].tracks?.[0].title).toBe("New title");

    fireEvent.click(within(screen.getByTestId("track-a/b#1")).getByTitle("Remove from playlist"));
    await screen.findByText("Empty playlist");
    fireEvent.click(screen.getByTitle("Delete playlist"));
    const dialog = screen.getByRole("dialog", { name: "Delete playlist?" });
    expect(within(dialog).getByText("“Edits”")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByText("Edits")).toBeNull());
    expect(await names(uid)).toEqual([]);
  });

  it("filters a playlist, plays from the track's place in the whole list and reloads on a change", async () => {
    const uid = "filterer";
    // Raises its change events on the page, as another screen's changes do.
    const other = clientOf(uid, window);
    const playlist = await other.createPlaylist("Mixed");
    for (const [id, title] of [["t3", "Gamma"], ["t2", "Beta"], ["t1", "Alpha"]]) {
      await other.addTrackToPlaylist(playlist.id, { id, title, artist: "", audioUrl: "yt:" + id.padEnd(11, "x") }, true);
    }
    const { callsOf } = openPlaylists(uid);
    await screen.findByText("Mixed");
    const row = rowOf("Mixed");
    fireEvent.click(row.querySelector("[aria-expanded]")!);
    fireEvent.change(within(row).getByLabelText("Search tracks…"), { target: { value: "zzz" } });
    expect(within(row).queryByTestId("track-t1")).toBeNull();
    expect(within(row).getByTitle("Shuffle ON")).toBeTruthy();
    fireEvent.change(within(row).getByLabelText("Search tracks…"), { target: { value: "GAM" } });
    fireEvent.click(within(row).getByText("Gamma"));
    const [[tracks, index, id, name]] = callsOf("onPlayTracks") as [[Track[], number, string, string]];
    expect([tracks.map((t) => t.id), index, id, name]).toEqual([["t1", "t2", "t3"], 2, playlist.id, "Mixed"]);
    fireEvent.click(within(row).getByTitle("Shuffle ON"));
    expect(callsOf("onToggleShuffle")).toHaveLength(1);

    // Another screen adds a track and raises the change event: the tab reloads.
    await other.addTrackToPlaylist(playlist.id, { id: "t0", title: "Zeta", audioUrl: "yt:t0xxxxxxxxx" });
    await waitFor(() => expect(within(rowOf("Mixed")).getByText("4 tracks")).toBeTruthy());
  });
});

describe("publishing", () => {
  it("uploads each copied file once, keeps the local URL of a failed upload, publishes and unpublishes", async () => {
    const uid = "publisher";
    const good = join(files, "good song.mp3");
    const bad = join(files, "bad.mp3");
    writeFileSync(good, Buffer.concat([Buffer.from("ID3"), Buffer.alloc(64, 7)]));
    writeFileSync(bad, "this is not audio");
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Own Files");
    const tracks: Track[] = [
      { id: "local_1_aaaaa", title: "good song", artist: "", audioUrl: asset(good), durationSec: 0, source: "local" },
      { id: "local_2_bbbbb", title: "bad", artist: "", audioUrl: asset(bad), durationSec: 0, source: "local" },
      { id: "yt_CCCCCCCCCCC", title: "Linked", artist: "", audioUrl: "yt:CCCCCCCCCCC", source: "youtube" },
    ];
    for (const track of [...tracks].reverse()) await owner.addTrackToPlaylist(playlist.id, track, true);

    openPlaylists(uid);
    await screen.findByText("Own Files");
    fireEvent.click(screen.getByTitle("Publish as channel"));
    const dialog = screen.getByRole("dialog", { name: "Publish as Community Channel" });
    const publish = within(dialog).getByRole("button", { name: "Publish" }) as HTMLButtonElement;
    fireEvent.change(within(dialog).getByLabelText("Channel name *"), { target: { value: "  " } });
    expect(publish.disabled).toBe(true);
    fireEvent.change(within(dialog).getByLabelText("Channel name *"), { target: { value: "My Uploads" } });
    fireEvent.change(within(dialog).getByLabelText("Genre"), { target: { value: "lofi" } });
    fireEvent.change(within(dialog).getByLabelText("Mood"), { target: { value: "study" } });
    fireEvent.change(within(dialog).getByLabelText("Tags (comma-separated)"), { target: { value: "calm, home" } });
    fireEvent.click(within(dialog).getByRole("radio", { name: "#ea580c" }));
    fireEvent.click(publish);
    expect(screen.queryByRole("dialog")).toBeNull();
    await screen.findByTitle("Public — click to unpublish", {}, { timeout: 5000 });

    const channel = await owner.fetchChannelTracks(playlist.id);
    expect(channel.map((t) => t.id)).toEqual(tracks.map((t) => t.id));
    expect(channel[0].audioUrl).toMatch(new RegExp(`^${services.base}/media/uploads/[0-9a-f]{2}/[0-9a-f]{64}\\.mp3$`));
    expect(channel[1].audioUrl).toBe(asset(bad));
    expect(channel[2].audioUrl).toBe("yt:CCCCCCCCCCC");
    const uploaded = await fetch(channel[0].audioUrl as string);
    expect(Buffer.from(await uploaded.arrayBuffer()).subarray(0, 3).toString()).toBe("ID3");
    const listed = (await owner.listPublicChannels()) as Array<Record<string, unknown>>;
    expect(listed.find((c) => c.id === playlist.id)).toMatchObject({ name: "My Uploads", genre: "lofi", mood: "study", accent: "#ea580c", tags: ["calm", "home"] });

    fireEvent.click(screen.getByRole("tab", { name: "Channel" }));
    expect(within(screen.getByTestId("channel-" + playlist.id)).getByText("My Uploads")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    fireEvent.click(screen.getByTitle("Public — click to unpublish"));
    await screen.findByTitle("Publish as channel");
    expect(((await owner.listPublicChannels()) as Array<{ id: string }>).some((c) => c.id === playlist.id)).toBe(false);
    fireEvent.click(screen.getByRole("tab", { name: "Channel" }));
    expect(screen.queryByTestId("channel-" + playlist.id)).toBeNull();
  });

  it("shows the service's message when publishing fails", async () => {
    const uid = "refused";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Refused");
    await owner.addTrackToPlaylist(playlist.id, { id: "yt_DDDDDDDDDDD", title: "D", audioUrl: "yt:DDDDDDDDDDD" });
    openPlaylists(uid);
    await screen.findByText("Refused");
    fireEvent.click(screen.getByTitle("Publish as channel"));
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: "d".repeat(2001) } });
    fireEvent.click(screen.getByRole("button", { name: "Publish" }));
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe('Member "description" must be at most 2000 characters');
    expect(screen.getByTitle("Publish as channel")).toBeTruthy();
  });

  it("sets the public addresses in place and adds nothing again: a track removed while the uploads run stays removed", async () => {
    const uid = "in-place";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("In Place");
    const tracks: Track[] = [
      { id: "local_a", title: "first file", artist: "", audioUrl: asset(audioFile("first.mp3", 1)), durationSec: 0, source: "local" },
      { id: "yt_EEEEEEEEEEE", title: "Middle", artist: "", audioUrl: "yt:EEEEEEEEEEE", source: "youtube" },
      { id: "local_b", title: "second file", artist: "", audioUrl: asset(audioFile("second.mp3", 2)), durationSec: 0, source: "local" },
    ];
    for (const track of [...tracks].reverse()) await owner.addTrackToPlaylist(playlist.id, track, true);
    const gate = gatedFetch();
    const firstUpload = gate.hold((request) => request === "POST /api/v1/music/upload-local");
    const { callsOf } = renderLibrary(servicesThrough(gate, uid), { uid });
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    await screen.findByText("In Place");
    fireEvent.click(rowOf("In Place").querySelector("[aria-expanded]")!);
    fireEvent.click(screen.getByTitle("Publish as channel"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Publish" }));

    // While the first file uploads, the user removes the last track.
    await firstUpload.arrived;
    fireEvent.click(within(screen.getByTestId("track-local_b")).getByTitle("Remove from playlist"));
    await waitFor(() => expect(screen.queryByTestId("track-local_b")).toBeNull());
    firstUpload.release();
    await screen.findByTitle("Public — click to unpublish", {}, { timeout: 5000 });

    const [stored] = await owner.listPlaylists();
    expect(stored.tracks?.map((t) => t.id)).toEqual(["local_a", "yt_EEEEEEEEEEE"]);
    expect(stored.tracks?.[0].audioUrl).toMatch(uploadedUrl);
    // The stored track is the one the page sent, with only its address new.
    expect(stored.tracks?.[0]).toEqual({ ...tracks[0], audioUrl: stored.tracks?.[0].audioUrl });
    expect(gate.sent.filter((r) => r === "POST /api/v1/music/upload-local")).toHaveLength(1);
    expect(gate.sent.filter((r) => r.startsWith("POST /api/music/playlists/"))).toEqual([]);
    // The working copy plays the public address.
    fireEvent.click(screen.getByText("first file"));
    const [[played]] = callsOf("onPlayTracks") as [[Track[]]];
    expect(played.map((t) => [t.id, t.audioUrl])).toEqual([
      ["local_a", stored.tracks?.[0].audioUrl],
      ["yt_EEEEEEEEEEE", "yt:EEEEEEEEEEE"],
    ]);
  }, 30_000);

  it("reloads the playlists before publishing again after a failed upload", async () => {
    const uid = "reloader";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Half Failed");
    const bad = join(files, "not-audio.mp3");
    writeFileSync(bad, "this is not audio");
    await owner.addTrackToPlaylist(playlist.id, { id: "local_bad", title: "bad", artist: "", audioUrl: asset(bad), durationSec: 0, source: "local" }, true);
    await owner.addTrackToPlaylist(playlist.id, { id: "local_ok", title: "good", artist: "", audioUrl: asset(audioFile("good.mp3", 3)), durationSec: 0, source: "local" }, true);
    const gate = gatedFetch();
    renderLibrary(servicesThrough(gate, uid), { uid });
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    await screen.findByText("Half Failed");
    fireEvent.click(screen.getByTitle("Publish as channel"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Publish" }));
    // The button is busy until the community list has been read again.
    const published = (await screen.findByTitle("Public — click to unpublish", {}, { timeout: 5000 })) as HTMLButtonElement;
    await waitFor(() => expect(published.disabled).toBe(false), { timeout: 5000 });
    fireEvent.click(published);
    await screen.findByTitle("Publish as channel", {}, { timeout: 5000 });

    // Another screen changes the playlist without this panel hearing of it.
    await owner.renameTrackInPlaylist(playlist.id, "local_bad", "Renamed elsewhere");
    const before = gate.sent.length;
    fireEvent.click(screen.getByTitle("Publish as channel"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Publish" }));
    await screen.findByTitle("Public — click to unpublish", {}, { timeout: 5000 });
    const second = gate.sent.slice(before);
    expect(second[0]).toBe("GET /api/music/playlists");
    expect(second.filter((r) => r === "POST /api/v1/music/upload-local")).toHaveLength(1);
    fireEvent.click(rowOf("Half Failed").querySelector("[aria-expanded]")!);
    expect(screen.getByText("Renamed elsewhere")).toBeTruthy();
    const [stored] = await owner.listPlaylists();
    expect(stored.tracks?.map((t) => [t.id, t.audioUrl?.startsWith("asset:")])).toEqual([
      ["local_ok", false],
      ["local_bad", true],
    ]);
  }, 30_000);

  it("deleting a published playlist takes its channel off the community list and out of the published set", async () => {
    const uid = "deleter";
    const owner = clientOf(uid);
    const playlist = await owner.createPlaylist("Short Lived");
    await owner.addTrackToPlaylist(playlist.id, { id: "yt_FFFFFFFFFFF", title: "F", audioUrl: "yt:FFFFFFFFFFF" });
    const model = createLibraryModel(servicesThrough(gatedFetch(), uid));
    await model.playlists.load();
    await model.playlists.publish(playlist, defaultPublishForm("Short Lived"), uid);
    expect(model.playlists.store.get().published.has(playlist.id)).toBe(true);
    expect(model.channels.store.get().community.map((c) => c.id)).toContain(playlist.id);

    await model.playlists.removeTrack(playlist.id, "yt_FFFFFFFFFFF");
    await model.playlists.deletePlaylist(playlist.id);
    expect(model.playlists.store.get().notice).toBe("");
    expect(model.playlists.store.get().published.has(playlist.id)).toBe(false);
    expect(model.channels.store.get().community.map((c) => c.id)).not.toContain(playlist.id);
  }, 30_000);
});
