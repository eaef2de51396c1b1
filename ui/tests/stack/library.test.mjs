// The library panel on the local stack in Chromium, signed in through the development sign-in
// endpoints: create a playlist, add a search result and a pasted link, play the playlist from its
// second track, publish it and find it under Community Channels, then unpublish it. Publishing a
// playlist of copied local files, with one track removed while the uploads run and one file that
// cannot be read: the service gives the uploaded track its public address in place, nothing is
// added again, and the unreadable file keeps its local address.
//
// Search answers from the service's offline index, which holds the YouTube tracks of published
// channels: the test publishes one first. Needs KAVUN_SERVICES_BIN; takes ports 8787 and 9099.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { newPage } from "../browser/support/browser.mjs";
import { SERVICES } from "./support/services.mjs";
import { startStack, stopStack } from "./support/stack.mjs";
import { communityCall, pageIdToken, signInWithDevAccount } from "./support/devSignIn.mjs";

const WAIT = { timeout: 30_000 };

let ui;
let browser;
let emulator;
let services;

before(async () => {
  ({ ui, browser, emulator, services } = await startStack());
});
after(() => stopStack({ browser, services, ui, emulator }));

/** A published channel holding one YouTube track, so the offline search has something to find. */
async function publishSearchableTrack(page) {
  const token = await pageIdToken(page);
  const seed = await communityCall(page, "POST", "/playlists", token, { name: "Seed" });
  assert.equal(seed.status, 201, JSON.stringify(seed.body));
  const track = { id: "yt_StackLofi01", title: "Stack Lofi Rain", artist: "Kavun", audioUrl: "yt:StackLofi01", source: "youtube" };
  await communityCall(page, "POST", `/playlists/${seed.body.data.id}/tracks`, token, { track });
  const published = await communityCall(page, "POST", `/publish/${seed.body.data.id}`, token, { action: "publish", name: "Seed" });
  assert.equal(published.status, 200, JSON.stringify(published.body));
}

/**
 * Plays the desktop host's part for "asset" addresses, which only the host answers: the page's
 * fetch of one of `files` (path → base64 bytes) gives its bytes, any other path 404. A path in
 * `held` is answered only once the test calls window.__releaseAsset(path); window.__assetReads
 * lists the paths asked for. Only reads without an abort signal (a copy read for its upload) are
 * listed and held: the player, which may resume a playlist of these files on its own after the
 * reload, reads with one, and its reads are answered at once.
 */
async function serveAssetFiles(context, files, held) {
  await context.addInitScript(
    ([files, held]) => {
      const pageFetch = window.fetch.bind(window);
      const releases = {};
      window.__assetReads = [];
      window.__releaseAsset = (path) => releases[path]?.();
      window.fetch = async (input, init) => {
        const url = typeof input === "string" ? input : input.url;
        if (!url.startsWith("asset://localhost/")) return pageFetch(input, init);
        const path = decodeURIComponent(url.slice("asset://localhost/".length));
        if (!init?.signal) {
          window.__assetReads.push(path);
          if (held.includes(path)) await new Promise((resolve) => (releases[path] = resolve));
        }
        if (!(path in files)) return new Response("not found", { status: 404 });
        return new Response(Uint8Array.from(atob(files[path]), (c) => c.charCodeAt(0)));
      };
    },
    [files, held],
  );
}

const assetUrl = (path) => "asset://localhost/" + encodeURIComponent(path);

/** The row of a playlist in the playlists tab. */
const playlistRow = (page, name) => page.locator("li[data-testid^='playlist-']").filter({ has: page.getByText(name, { exact: true }) });

describe("library panel on the local stack", () => {
  it("builds a playlist from search and a link, plays it from its second track, publishes and unpublishes it", { timeout: 180_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    await signInWithDevAccount(page, ui.base);
    await publishSearchableTrack(page);
    const panel = page.getByTestId("library-panel");
    await panel.waitFor();

    // Create.
    await panel.getByRole("tab", { name: "Playlist" }).click();
    await panel.getByRole("button", { name: "Playlist", exact: true }).click();
    await panel.getByLabel("Playlist name…").fill("  Stack Trip ");
    await panel.getByLabel("Playlist name…").press("Enter");
    const row = playlistRow(page, "Stack Trip");
    await row.waitFor(WAIT);

    // A search result.
    await panel.getByRole("tab", { name: "Search" }).click();
    await panel.getByLabel("Search YouTube…").fill("stack lofi");
    await panel.getByLabel("Search YouTube…").press("Enter");
    const result = panel.getByTestId("result-yt_StackLofi01");
    await result.getByText("Stack Lofi Rain").click();
    await result.getByRole("button", { name: "Add to playlist" }).click();
    await page.getByRole("dialog", { name: "Add to Playlist" }).getByText("Stack Trip").click();
    await result.getByRole("button", { name: "Added" }).waitFor(WAIT);

    // A pasted link.
    await panel.getByRole("tab", { name: "Import" }).click();
    const youtube = panel.getByTestId("youtube-card");
    await youtube.getByRole("textbox").fill("listen: https://youtu.be/dQw4w9WgXcQ?t=42");
    await youtube.getByRole("button", { name: "Add to playlist" }).click();
    await page.getByRole("dialog", { name: "Add to Playlist" }).getByText("Stack Trip").click();
    await page.getByRole("dialog").waitFor({ state: "detached" });

    // The playlist as the service keeps it, and played from its second track.
    await panel.getByRole("tab", { name: "Playlist" }).click();
    await row.getByText("2 tracks").waitFor(WAIT);
    // Created here, the playlist is the expanded one.
    const tracks = row.locator("li[data-testid^='track-']");
    await tracks.nth(1).waitFor();
    assert.deepEqual(await tracks.evaluateAll((items) => items.map((li) => li.dataset.testid)), ["track-yt_dQw4w9WgXcQ", "track-yt_StackLofi01"]);
    await tracks.nth(1).click();
    await page.waitForFunction(() => window.__kavunPlayer?.store.get().playlistName === "Stack Trip", null, WAIT);
    const state = await page.evaluate(() => {
      const s = window.__kavunPlayer.store.get();
      return { selected: s.selectedChannelSlug, first: s.slides[0]?.id, ids: s.slides.map((slide) => slide.id).sort() };
    });
    assert.deepEqual(state, { selected: "playlist", first: "yt_StackLofi01", ids: ["yt_StackLofi01", "yt_dQw4w9WgXcQ"] });
    const lastContext = await page.evaluate(() => JSON.parse(localStorage.getItem("music_last_ctx")));
    assert.equal(lastContext.type, "playlist");
    assert.equal(lastContext.name, "Stack Trip");

    // Publish, and find it under Community Channels.
    await row.getByRole("button", { name: "Publish as channel" }).click();
    const dialog = page.getByRole("dialog", { name: "Publish as Community Channel" });
    await dialog.getByLabel("Description").fill("made on the local stack");
    await dialog.getByRole("button", { name: "Publish" }).click();
    await row.getByRole("button", { name: "Public — click to unpublish" }).waitFor(WAIT);
    const token = await pageIdToken(page);
    const listed = await communityCall(page, "GET", "/public-channels", token);
    const channel = listed.body.data.find((c) => c.name === "Stack Trip");
    assert.ok(channel, JSON.stringify(listed.body));
    assert.equal(channel.description, "made on the local stack");
    await panel.getByRole("tab", { name: "Channel" }).click();
    await panel.getByRole("heading", { name: "Community Channels" }).waitFor();
    await panel.getByTestId(`channel-${channel.id}`).getByText("Stack Trip").waitFor();

    // Unpublish.
    await panel.getByRole("tab", { name: "Playlist" }).click();
    await row.getByRole("button", { name: "Public — click to unpublish" }).click();
    await row.getByRole("button", { name: "Publish as channel" }).waitFor(WAIT);
    const after = await communityCall(page, "GET", "/public-channels", token);
    assert.equal(after.body.data.some((c) => c.id === channel.id), false);
    await panel.getByRole("tab", { name: "Channel" }).click();
    await panel.getByTestId(`channel-${channel.id}`).waitFor({ state: "detached" });
    await context.close();
  });

  it("publishes copied local files: a track removed during the uploads stays removed, a failed upload keeps its local address", { timeout: 180_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    const folder = "/home/dev/.local/share/app.kavun.music/playlists/stack";
    const first = Buffer.concat([Buffer.from("ID3"), Buffer.alloc(256, 11)]);
    const second = Buffer.concat([Buffer.from("ID3"), Buffer.alloc(256, 22)]);
    await serveAssetFiles(context, { [`${folder}/first.mp3`]: first.toString("base64"), [`${folder}/second.mp3`]: second.toString("base64") }, [`${folder}/first.mp3`]);
    await signInWithDevAccount(page, ui.base);
    const token = await pageIdToken(page);
    const created = await communityCall(page, "POST", "/playlists", token, { name: "Stack Files" });
    const id = created.body.data.id;
    const tracks = [
      { id: "local_stack_first", title: "first", artist: "", audioUrl: assetUrl(`${folder}/first.mp3`), durationSec: 0, source: "local" },
      { id: "yt_StackMiddle1", title: "Middle", artist: "", audioUrl: "yt:StackMiddle1", source: "youtube" },
      { id: "local_stack_second", title: "second", artist: "", audioUrl: assetUrl(`${folder}/second.mp3`), durationSec: 0, source: "local" },
      { id: "local_stack_missing", title: "missing", artist: "", audioUrl: assetUrl(`${folder}/missing.mp3`), durationSec: 0, source: "local" },
    ];
    for (const track of [...tracks].reverse()) await communityCall(page, "POST", `/playlists/${id}/tracks`, token, { track });
    await page.reload();
    const panel = page.getByTestId("library-panel");
    await panel.getByRole("tab", { name: "Playlist" }).click();
    const row = playlistRow(page, "Stack Files");
    await row.getByText("4 tracks").waitFor(WAIT);
    await row.getByText("Stack Files", { exact: true }).click();
    await row.getByTestId("track-local_stack_second").waitFor();

    await row.getByRole("button", { name: "Publish as channel" }).click();
    await page.getByRole("dialog", { name: "Publish as Community Channel" }).getByRole("button", { name: "Publish" }).click();
    // The first file is being read for its upload: the user removes the second track meanwhile.
    await page.waitForFunction((path) => window.__assetReads.includes(path), `${folder}/first.mp3`, WAIT);
    await row.getByTestId("track-local_stack_second").getByRole("button", { name: "Remove from playlist" }).click();
    await row.getByTestId("track-local_stack_second").waitFor({ state: "detached", ...WAIT });
    await page.evaluate((path) => window.__releaseAsset(path), `${folder}/first.mp3`);
    await row.getByRole("button", { name: "Public — click to unpublish" }).waitFor(WAIT);

    const stored = (await communityCall(page, "GET", "/playlists", token)).body.data.find((p) => p.id === id);
    assert.deepEqual(stored.tracks.map((t) => t.id), ["local_stack_first", "yt_StackMiddle1", "local_stack_missing"]);
    const [uploaded, middle, missing] = stored.tracks;
    assert.match(uploaded.audioUrl, /\/media\/uploads\/[0-9a-f]{2}\/[0-9a-f]{64}\.mp3$/);
    assert.deepEqual({ ...uploaded, audioUrl: "" }, { ...tracks[0], audioUrl: "" });
    assert.equal(middle.audioUrl, "yt:StackMiddle1");
    assert.equal(missing.audioUrl, tracks[3].audioUrl);
    const served = await fetch(uploaded.audioUrl);
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), first);
    // The removed track was not uploaded; the missing file was tried once. (The first file may be
    // read again while its held read is released; that read uploads the same bytes.)
    const reads = await page.evaluate(() => window.__assetReads);
    assert.ok(reads.includes(`${folder}/first.mp3`), reads.join(", "));
    assert.ok(!reads.includes(`${folder}/second.mp3`), reads.join(", "));
    assert.equal(reads.filter((path) => path === `${folder}/missing.mp3`).length, 1, reads.join(", "));
    // The channel plays the public address.
    const channel = await (await fetch(`${SERVICES}/api/music/channel-tracks/${id}`)).json();
    assert.equal(channel.tracks[0].audioUrl, uploaded.audioUrl);
    assert.equal(await row.locator("li[data-testid^='track-']").count(), 3);
    await context.close();
  });
});
