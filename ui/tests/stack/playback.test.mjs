// Playback on the local stack in Chromium: the feed of the background-music channel, a track
// downloaded from kavun-services and played from memory, the move to the next card at a track's
// end, the last context restored by a reload, and the one automatic start of a signed-in user's
// first cloud playlist.
//
// The page exposes its player as window.__kavunPlayer ({store, actions}) because Chromium runs
// under automation (navigator.webdriver). Needs KAVUN_SERVICES_BIN and KAVUN_MEDIA_DIR (the demo
// media the catalogue points at); takes ports 8787 and 9099 while it runs.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { newPage } from "../browser/support/browser.mjs";
import { startStack, stopStack } from "./support/stack.mjs";
import { communityCall, pageIdToken, signInWithDevAccount } from "./support/devSignIn.mjs";

const WAIT = { timeout: 30_000 };

let ui;
let browser;
let emulator;
let services;

before(async () => {
  // Headless Chromium has no user to click: let the page start sound by itself.
  ({ ui, browser, emulator, services } = await startStack(["--autoplay-policy=no-user-gesture-required"]));
});
after(() => stopStack({ browser, services, ui, emulator }));

/** A page whose window.__audio() names the engine's audio element. */
async function openPlayer() {
  const { context, page } = await newPage(browser, ui.base);
  await context.addInitScript(() => {
    window.__audio = () => window.__kavunPlayer?.store.get().audioElement ?? document.querySelector("audio[data-kavun-audio]");
  });
  await page.goto(ui.base + "/");
  await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
  return { context, page };
}

/** The serialisable part of the player's state. */
function playerState(page) {
  return page.evaluate(() => {
    const s = window.__kavunPlayer.store.get();
    return {
      ids: s.slides.map((slide) => slide.id),
      slugs: [...new Set(s.slides.map((slide) => slide.channelSlug))],
      activeIndex: s.activeIndex,
      selected: s.selectedChannelSlug,
      playlistName: s.playlistName,
      playing: s.playing,
      needsTap: s.needsTap,
      audioSrc: s.audioSrc,
    };
  });
}

function waitForFeed(page, slug) {
  return page.waitForFunction(
    (slug) => {
      const s = window.__kavunPlayer.store.get();
      return !s.loading && s.slides.length > 0 && s.selectedChannelSlug === slug;
    },
    slug,
    WAIT,
  );
}

/** Resolves once the audio element plays from memory and its time has moved past `from`. */
function waitForSoundAfter(page, from = 0.3) {
  return page.waitForFunction(
    (from) => {
      const audio = window.__audio();
      return audio && !audio.paused && audio.src.startsWith("blob:") && audio.currentTime > from;
    },
    from,
    WAIT,
  );
}

/** The slide index of every card drawn as active. */
function activeCardSlides(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="player-card"][data-active="true"]')].map((card) => card.closest("[data-slide-index]")?.dataset.slideIndex),
  );
}

/** The last tracks of the background-music catalogue, as the library hands tracks to the engine. */
function catalogueTracks(page, count) {
  return page.evaluate(async (count) => {
    const music = await (await fetch("/data/music/background-music.json")).json();
    return music.tracks.slice(-count).map((t) => ({
      id: t.id, title: t.title, artist: t.artist, audioUrl: t.audioUrl,
      durationSec: t.durationSec, source: t.source, thumbnailUrl: t.coverUrl,
    }));
  }, count);
}

describe("playback on the local stack", { skip: !process.env.KAVUN_MEDIA_DIR && "KAVUN_MEDIA_DIR is not set" }, () => {
  it("loads the background-music channel into the feed", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    await waitForFeed(page, "background-music");
    const state = await playerState(page);
    assert.deepEqual(state.slugs, ["background-music"]);
    assert.equal(state.activeIndex, 0);
    const catalogue = await page.evaluate(async () => (await (await fetch("/data/music/background-music.json")).json()).tracks.map((t) => t.id));
    assert.ok(state.ids.every((id) => catalogue.includes(id)), `feed ids ${state.ids} not all in the catalogue`);
    await page.locator('[data-testid="player-card"][data-active="true"]').waitFor(WAIT);
    assert.equal(await page.locator("[data-slide-index]").count(), state.ids.length);
    assert.deepEqual(await activeCardSlides(page), ["0"]);
    await context.close();
  });

  it("plays a track from memory with its spectrum, then moves to the next card at its end", { timeout: 90_000 }, async () => {
    const { context, page } = await openPlayer();
    await waitForFeed(page, "background-music");
    await waitForSoundAfter(page);
    const first = await playerState(page);
    assert.equal(first.playing, true);
    assert.equal(first.needsTap, false);
    assert.match(first.audioSrc, /^blob:/);

    // A click anywhere starts the shared audio context; the active card's strip then draws.
    await page.evaluate(() => document.body.dispatchEvent(new MouseEvent("click", { bubbles: true })));
    await page.waitForFunction(
      () => {
        const canvas = document.querySelector('[data-testid="player-card"][data-active="true"] [data-testid="visualizer-strip"] canvas');
        if (!canvas || canvas.width < 2) return false;
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) return true;
        return false;
      },
      null,
      WAIT,
    );

    await page.evaluate(() => {
      const audio = window.__audio();
      audio.currentTime = audio.duration - 0.3;
    });
    await page.waitForFunction(() => window.__kavunPlayer.store.get().activeIndex === 1, null, WAIT);
    await page.waitForFunction((src) => window.__audio().src !== src, first.audioSrc, WAIT);
    await waitForSoundAfter(page);
    const second = await playerState(page);
    assert.equal(second.activeIndex, 1);
    assert.equal(second.ids[1], first.ids[1]);
    assert.deepEqual(await activeCardSlides(page), ["1"]);
    await context.close();
  });

  it("resumes the last playlist after a reload", { timeout: 90_000 }, async () => {
    const { context, page } = await openPlayer();
    await waitForFeed(page, "background-music");
    const tracks = await catalogueTracks(page, 2);
    await page.evaluate((tracks) => window.__kavunPlayer.actions.onPlayTracks(tracks, 0, "pl-reload", "Evening mix"), tracks);
    await waitForFeed(page, "playlist");
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("music_last_ctx")));
    assert.deepEqual(
      { type: stored.type, id: stored.id, name: stored.name, ids: stored.tracks.map((t) => t.id) },
      { type: "playlist", id: "pl-reload", name: "Evening mix", ids: tracks.map((t) => t.id) },
    );

    await page.reload();
    await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
    await waitForFeed(page, "playlist");
    const restored = await playerState(page);
    assert.deepEqual(restored.ids, tracks.map((t) => t.id));
    assert.deepEqual(restored.slugs, ["playlist"]);
    assert.equal(restored.activeIndex, 0);
    await waitForSoundAfter(page);
    await context.close();
  });

  it("starts a signed-in user's first playlist once", { timeout: 120_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    await signInWithDevAccount(page, ui.base);
    await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
    await waitForFeed(page, "background-music");

    const token = await pageIdToken(page);
    const created = await communityCall(page, "POST", "/playlists", token, { name: "Road trip" });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    const tracks = await catalogueTracks(page, 2);
    for (const track of tracks) {
      const added = await communityCall(page, "POST", `/playlists/${created.body.data.id}/tracks`, token, { track });
      assert.ok(added.status === 200 || added.status === 201, JSON.stringify(added.body));
    }

    // The service keeps the newest track first: the playlist's order is what it lists.
    const listed = await communityCall(page, "GET", "/playlists", token);
    const order = listed.body.data[0].tracks.map((t) => t.id);
    assert.deepEqual([...order].sort(), tracks.map((t) => t.id).sort());

    await page.reload();
    await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
    await waitForFeed(page, "playlist");
    const started = await playerState(page);
    assert.deepEqual(started.ids, order);
    assert.equal(started.playlistName, "Road trip");
    assert.equal(started.activeIndex, 0);

    // Moving on, then another change event: the list reloads but the playlist does not restart.
    await page.evaluate(() => window.__kavunPlayer.actions.jumpTo(1));
    await page.waitForFunction(() => window.__kavunPlayer.store.get().activeIndex === 1, null, WAIT);
    const reloaded = page.waitForResponse((r) => r.url().endsWith("/api/music/playlists") && r.request().method() === "GET", WAIT);
    await page.evaluate(() => window.dispatchEvent(new Event("music-playlists-updated")));
    await reloaded;
    await page.waitForFunction(() => {
      const s = window.__kavunPlayer.store.get();
      return !s.playlistsLoading && s.playlists.length === 1;
    }, null, WAIT);
    const after = await playerState(page);
    assert.equal(after.activeIndex, 1);
    assert.equal(after.selected, "playlist");
    assert.deepEqual(after.ids, started.ids);
    await context.close();
  });
});
