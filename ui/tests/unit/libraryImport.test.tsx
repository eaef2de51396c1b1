// Importing files of the disk into a playlist, with the host's dialog and copy command played by
// the test and the real kavun-services keeping the playlists: the new playlist's default name,
// silent adds, one reload, host failures ("Upload failed", the staging kept), a service refusing
// a track half-way, and a second Save that adds nothing twice.
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { CopiedFile, DialogOptions, HostFiles } from "../../library/local/hostFiles";
import { createCommunityClient } from "../../api/communityClient";
import { PLAYLISTS_UPDATED } from "../../api/playlistEvents";
import { emulatorToken, startKavunServices, type RunningServices } from "../support/kavunServices";
import { libraryServices, renderLibrary } from "../support/renderLibrary";
import { fakeTokens } from "../support/tokens";

let services: RunningServices;
// A service that refuses request bodies above 600 bytes: a track with a long file name.
let strict: RunningServices;

beforeAll(async () => {
  [services, strict] = await Promise.all([
    startKavunServices(window.location.origin),
    startKavunServices(window.location.origin, ["--max-body-bytes", "600"]),
  ]);
}, 60_000);
afterAll(async () => {
  await services?.stop();
  await strict?.stop();
});

interface HostScript {
  dialogs: DialogOptions[];
  copies: Array<{ playlistId: string; filePaths: string[] }>;
  host: HostFiles;
}

/** The host's file operations as the test plays them: the dialog's answer, then copy answers in turn. */
function scriptedHost(dialogAnswer: unknown, copyAnswers: Array<(playlistId: string, paths: string[]) => Promise<CopiedFile[]>>): HostScript {
  const script: HostScript = {
    dialogs: [],
    copies: [],
    host: {
      openDialog: async (options) => {
        script.dialogs.push(options);
        return dialogAnswer;
      },
      copyFilesToPlaylistDir: (playlistId, filePaths) => {
        script.copies.push({ playlistId, filePaths: [...filePaths] });
        const answer = copyAnswers.shift();
        if (!answer) throw new Error("unexpected copy");
        return answer(playlistId, [...filePaths]);
      },
      readAudioFilesInDir: async () => [],
      fileUrl: (path) => "asset://localhost/" + encodeURIComponent(path),
    },
  };
  return script;
}

/** The copy the host makes: the playlist's folder, the same file name. */
const copied = async (playlistId: string, paths: string[]) =>
  paths.map((srcPath) => ({ srcPath, destPath: `/data/playlists/${playlistId}/${srcPath.split("/").pop()}` }));

const clientOf = (base: string, uid: string) => createCommunityClient({ base, tokens: fakeTokens(emulatorToken(uid)), events: new EventTarget() });

let reloads = 0;
const countReload = () => reloads++;
beforeAll(() => window.addEventListener(PLAYLISTS_UPDATED, countReload));
afterAll(() => window.removeEventListener(PLAYLISTS_UPDATED, countReload));
afterEach(() => {
  reloads = 0;
});

function render(base: string, uid: string, script: HostScript) {
  renderLibrary(libraryServices(base, emulatorToken(uid), script.host), { uid });
  fireEvent.click(screen.getByRole("tab", { name: "Import" }));
  fireEvent.click(screen.getByRole("button", { name: "Upload MP3 to playlist" }));
  expect(screen.getByRole("tab", { name: "Playlist" }).getAttribute("aria-selected")).toBe("true");
}

const chooseFiles = () => act(async () => fireEvent.click(screen.getByRole("button", { name: "Files" })));
const save = () => fireEvent.click(within(screen.getByTestId("staging-box")).getByRole("button", { name: "Save" }));

describe("file import", () => {
  it("asks for audio and video files; a cancelled dialog stages nothing", async () => {
    const script = scriptedHost(null, []);
    render(services.base, "canceller", script);
    await chooseFiles();
    expect(script.dialogs).toEqual([
      { multiple: true, filters: [{ name: "Audio & Video", extensions: ["mp3", "flac", "m4a", "wav", "ogg", "aac", "opus", "wma", "mp4", "mov", "webm", "mkv", "m4v"] }] },
    ]);
    expect(screen.queryByTestId("staging-box")).toBeNull();
  });

  it("copies into a new playlist named after today, adds every copy silently and reloads once", async () => {
    const uid = "importer";
    const paths = ["/home/u/Music/Bài \"hát\" một.MP3", "/home/u/Videos/clip_one-final.MP4"];
    const script = scriptedHost(paths, [copied]);
    render(services.base, uid, script);
    await screen.findByText("No playlists yet");
    await chooseFiles();
    const box = screen.getByTestId("staging-box");
    expect(within(box).getByText("2 file(s) selected")).toBeTruthy();
    expect(within(box).getByText('Bài "hát" một')).toBeTruthy();
    expect(within(box).getByText("clip_one-final")).toBeTruthy();
    save();
    await waitFor(() => expect(screen.queryByTestId("staging-box")).toBeNull());

    const [playlist] = await clientOf(services.base, uid).listPlaylists();
    expect(playlist.name).toBe("My Playlist " + new Date().toLocaleDateString());
    expect(script.copies).toEqual([{ playlistId: playlist.id, filePaths: paths }]);
    expect(playlist.tracks?.map((t) => [t.title, t.artist, t.audioUrl, t.durationSec, t.source, t.isVideo])).toEqual([
      ["clip one final", "", `asset://localhost/${encodeURIComponent(`/data/playlists/${playlist.id}/clip_one-final.MP4`)}`, 0, "local", true],
      ['Bài "hát" một', "", `asset://localhost/${encodeURIComponent(`/data/playlists/${playlist.id}/Bài "hát" một.MP3`)}`, 0, "local", false],
    ]);
    for (const track of playlist.tracks ?? []) expect(track.id).toMatch(/^local_[0-9a-z]+_[0-9a-z]{5}$/);
    // One change event, from creating the playlist; the adds are silent.
    expect(reloads).toBe(1);
    const tracks = await screen.findByTestId("tracks-" + playlist.id);
    expect(within(tracks).getAllByRole("listitem")).toHaveLength(2);
    expect(within(tracks).getAllByLabelText("Local file")).toHaveLength(2);
  });

  it("adds to a chosen playlist; a host failure says Upload failed and keeps the staging, and Save again adds each file once", async () => {
    const uid = "retrier";
    const existing = await clientOf(services.base, uid).createPlaylist("Keep");
    let release: () => void = () => {};
    const held = new Promise<void>((r) => (release = r));
    const script = scriptedHost("/home/u/Music/song one.flac", [
      async () => {
        await held;
        throw "No such file or directory (os error 2)";
      },
      copied,
    ]);
    render(services.base, uid, script);
    await screen.findByText("Keep");
    await chooseFiles();
    fireEvent.change(screen.getByLabelText("Add to:"), { target: { value: existing.id } });
    expect(screen.queryByLabelText("New playlist name…")).toBeNull();
    save();
    const box = screen.getByTestId("staging-box");
    expect(within(box).getByText("Saving…")).toBeTruthy();
    expect(within(box).getByTestId("import-progress").textContent).toBe("0%");
    expect((within(box).getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(true);
    release();
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe("Upload failed");
    expect(within(screen.getByTestId("staging-box")).getByText("1 file(s) selected")).toBeTruthy();

    save();
    await waitFor(() => expect(screen.queryByTestId("staging-box")).toBeNull());
    expect(screen.queryByTestId("playlist-notice")).toBeNull();
    expect(script.copies.map((c) => c.playlistId)).toEqual([existing.id, existing.id]);
    const lists = await clientOf(services.base, uid).listPlaylists();
    expect(lists.map((p) => [p.name, p.tracks?.map((t) => t.title)])).toEqual([["Keep", ["song one"]]]);
  });

  it("stops where the service refuses a track, keeps what was stored, and Save again adds nothing twice", async () => {
    const uid = "halfway";
    const long = "x".repeat(200) + ".mp3";
    const script = scriptedHost(["/m/short.mp3", "/m/" + long], [copied]);
    render(strict.base, uid, script);
    await screen.findByText("No playlists yet");
    await chooseFiles();
    fireEvent.change(screen.getByLabelText("New playlist name…"), { target: { value: "  Half  " } });
    save();
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe("Request body is too large");
    const after = async () => (await clientOf(strict.base, uid).listPlaylists()).map((p) => [p.name, p.tracks?.map((t) => t.title)]);
    expect(await after()).toEqual([["Half", ["short"]]]);
    expect(screen.getByTestId("staging-box")).toBeTruthy();

    save();
    await screen.findByText("Request body is too large");
    await waitFor(() => expect((within(screen.getByTestId("staging-box")).getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(false));
    // Neither a second playlist nor a second copy: only the refused file is tried again.
    expect(await after()).toEqual([["Half", ["short"]]]);
    expect(script.copies).toHaveLength(1);
    fireEvent.click(within(screen.getByTestId("staging-box")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByTestId("staging-box")).toBeNull();
  });

  it("runs one import at a time: choosing files while a Save runs changes nothing", async () => {
    const uid = "one-at-a-time";
    let answerDialog: (paths: string[]) => void = () => {};
    const dialogAnswers: Array<Promise<unknown>> = [Promise.resolve(["/m/first.mp3"]), new Promise((r) => (answerDialog = r))];
    let releaseCopy: () => void = () => {};
    const copyHeld = new Promise<void>((r) => (releaseCopy = r));
    const script = scriptedHost(null, [
      async (playlistId, paths) => {
        await copyHeld;
        return copied(playlistId, paths);
      },
    ]);
    script.host.openDialog = () => dialogAnswers.shift() ?? Promise.resolve(null);
    render(services.base, uid, script);
    await screen.findByText("No playlists yet");
    await chooseFiles();
    // A second dialog opens before Save and is answered while the Save runs.
    await act(async () => void fireEvent.click(screen.getByRole("button", { name: "Files" })));
    save();
    const files = screen.getByRole("button", { name: "Files" }) as HTMLButtonElement;
    await waitFor(() => expect(files.disabled).toBe(true));
    await act(async () => answerDialog(["/m/second.mp3", "/m/third.mp3"]));
    expect(within(screen.getByTestId("staging-box")).getByText("1 file(s) selected")).toBeTruthy();
    releaseCopy();
    await waitFor(() => expect(screen.queryByTestId("staging-box")).toBeNull());
    expect(files.disabled).toBe(false);
    expect(screen.queryByTestId("playlist-notice")).toBeNull();
    const [playlist] = await clientOf(services.base, uid).listPlaylists();
    expect(script.copies).toEqual([{ playlistId: playlist.id, filePaths: ["/m/first.mp3"] }]);
    expect(playlist.tracks?.map((t) => t.title)).toEqual(["first"]);
  }, 30_000);

  it("falls back to + New playlist when the chosen playlist is deleted before Save", async () => {
    const uid = "target-gone";
    const mine = createCommunityClient({ base: services.base, tokens: fakeTokens(emulatorToken(uid)), events: window });
    const doomed = await mine.createPlaylist("Doomed");
    const script = scriptedHost(["/m/song.mp3"], [copied]);
    render(services.base, uid, script);
    await screen.findByText("Doomed");
    await chooseFiles();
    const choice = screen.getByLabelText("Add to:") as HTMLSelectElement;
    fireEvent.change(choice, { target: { value: doomed.id } });
    // Deleted on another screen: the change event reloads the list.
    await mine.deletePlaylist(doomed.id);
    await waitFor(() => expect(choice.value).toBe(""));
    fireEvent.change(screen.getByLabelText("New playlist name…"), { target: { value: "Rescued" } });
    save();
    await waitFor(() => expect(screen.queryByTestId("staging-box")).toBeNull());
    const lists = await clientOf(services.base, uid).listPlaylists();
    expect(lists.map((p) => [p.name, p.tracks?.map((t) => t.title)])).toEqual([["Rescued", ["song"]]]);
    expect(script.copies.map((c) => c.playlistId)).toEqual([lists[0].id]);
  }, 30_000);

  it("a target deleted during the Save fails once; Save again makes a new playlist that uses the copies already made", async () => {
    const uid = "deleted-midway";
    const mine = createCommunityClient({ base: services.base, tokens: fakeTokens(emulatorToken(uid)), events: window });
    const doomed = await mine.createPlaylist("Doomed Midway");
    const script = scriptedHost(["/m/a.mp3", "/m/b.mp3"], [
      async (playlistId, paths) => {
        await mine.deletePlaylist(playlistId);
        return copied(playlistId, paths);
      },
    ]);
    render(services.base, uid, script);
    await screen.findByText("Doomed Midway");
    await chooseFiles();
    fireEvent.change(screen.getByLabelText("Add to:"), { target: { value: doomed.id } });
    save();
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe("Playlist not found");
    await waitFor(() => expect((screen.getByLabelText("Add to:") as HTMLSelectElement).value).toBe(""));
    await waitFor(() => expect((within(screen.getByTestId("staging-box")).getByRole("button", { name: "Save" }) as HTMLButtonElement).disabled).toBe(false));

    save();
    await waitFor(() => expect(screen.queryByTestId("staging-box")).toBeNull());
    // One copy per file, made once, and every copy is a track of the new playlist.
    expect(script.copies).toEqual([{ playlistId: doomed.id, filePaths: ["/m/a.mp3", "/m/b.mp3"] }]);
    const [rescued, ...others] = await clientOf(services.base, uid).listPlaylists();
    expect(others).toEqual([]);
    const copies = ["a.mp3", "b.mp3"].map((name) => `asset://localhost/${encodeURIComponent(`/data/playlists/${doomed.id}/${name}`)}`);
    expect(rescued.tracks?.map((t) => t.audioUrl).sort()).toEqual(copies);
  }, 30_000);
});
