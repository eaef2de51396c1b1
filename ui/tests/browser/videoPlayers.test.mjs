// The embedded video players in Chromium against local stand-ins of the video sites' players
// (see support/embedStandIns.mjs): one reused YouTube frame, the hand-over to music with a fade,
// the error codes that skip, the TikTok time rule on the page clock, Facebook's end message, and
// the stop when the shorts view opens.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser } from "./support/browser.mjs";
import { startEmbedStandIns, standInFlags, TONE_URL } from "./support/embedStandIns.mjs";
import { startUiServer } from "./support/uiServer.mjs";

const WAIT = { timeout: 30_000 };

let ui;
let standIns;
let browser;

before(async () => {
  ui = await startUiServer();
  standIns = await startEmbedStandIns();
  browser = await launchBrowser(standInFlags(standIns));
});
after(async () => {
  await browser?.close();
  await standIns?.close();
  await ui?.close();
});

const youtube = (videoId, fields = {}) => ({ id: "yt_" + videoId, title: "Video " + videoId, artist: "Stand-in", audioUrl: "yt:" + videoId, source: "youtube", ...fields });
const tiktok = (videoId, durationSec) => ({ id: "tt_" + videoId, title: "Clip " + videoId, audioUrl: "tt:" + videoId, source: "tiktok", durationSec });
const facebook = (videoId) => ({ id: "fb_" + videoId, title: "Facebook " + videoId, audioUrl: "fb:" + videoId, facebookId: videoId, source: "facebook" });
const music = (id) => ({ id, title: "Tone " + id, artist: "Stand-in", audioUrl: `${TONE_URL}?track=${id}`, source: "jamendo" });

/** A player page with shuffle off, so lists play in the order given. */
async function openPlayer({ clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 780 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("[page error]", error.message));
  if (clock) await page.clock.install();
  await context.addInitScript(() => {
    if (window === window.top) localStorage.setItem("music_shuffle", "false");
  });
  await page.goto(ui.base + "/");
  await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
  return { context, page };
}

const playTracks = (page, tracks) => page.evaluate((list) => window.__kavunPlayer.actions.onPlayTracks(list), tracks);
const activeIndex = (page) => page.evaluate(() => window.__kavunPlayer.store.get().activeIndex);
const waitForIndex = (page, index) =>
  page.waitForFunction((wanted) => window.__kavunPlayer.store.get().activeIndex === wanted, index, WAIT);

async function waitForReport(player, kind, video) {
  const deadline = Date.now() + WAIT.timeout;
  while (Date.now() < deadline) {
    const found = standIns.reports(player, kind).find((entry) => video === undefined || entry.video === video);
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`no ${player} report "${kind}" for ${video}; log: ${JSON.stringify(standIns.log.slice(-20))}`);
}

const embedRequests = (prefix) => standIns.requests.filter((r) => r.path.startsWith(prefix) && !r.path.startsWith("/embed/v2/"));

/** The engine's audio element: playing, its time moved on. */
function waitForMusic(page) {
  return page.waitForFunction(() => {
    const audio = window.__kavunPlayer.store.get().audioElement;
    return audio && audio.src !== "" && !audio.paused && audio.currentTime > 0;
  }, null, WAIT);
}
const audioVolume = (page) => page.evaluate(() => window.__kavunPlayer.store.get().audioElement.volume);

describe("embedded video players", () => {
  it("plays two YouTube slides in a row in one frame", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    const before = embedRequests("/embed/").length;
    await playTracks(page, [youtube("end2-first"), youtube("keep-second")]);
    await waitForReport("youtube", "start", "end2-first");
    const frame = page.getByTestId("youtube-player").locator("iframe");
    assert.match(await frame.getAttribute("src"), /^https:\/\/www\.youtube-nocookie\.com\/embed\/end2-first\?autoplay=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1&origin=/);
    assert.equal(await frame.getAttribute("allow"), "autoplay; encrypted-media; gyroscope; picture-in-picture; fullscreen");
    assert.equal(await frame.getAttribute("referrerpolicy"), "strict-origin-when-cross-origin");

    // The first video ends by itself; the second is loaded into the same frame.
    await waitForIndex(page, 1);
    await waitForReport("youtube", "start", "keep-second");
    const loads = standIns.reports("youtube", "received").filter((r) => r.data.func === "loadVideoById");
    assert.deepEqual(loads.map((r) => r.data.args), [["keep-second", 0]]);
    assert.equal(embedRequests("/embed/").length - before, 1, "one frame for both videos");
    assert.equal(await page.getByTestId("youtube-player").count(), 1);
    assert.equal(await page.getByTestId("youtube-player").getAttribute("data-visible"), "true");
    await context.close();
  });

  it("hands over to music with a fade when a video ends by itself, at full volume when the user moves on", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    await playTracks(page, [youtube("end2-fade"), music("tone-after-end")]);
    await waitForIndex(page, 1);
    await page.getByTestId("youtube-player").waitFor({ state: "detached", ...WAIT });
    await waitForMusic(page);
    assert.ok((await audioVolume(page)) < 1, "the music starts quietly");
    await page.waitForFunction(() => window.__kavunPlayer.store.get().audioElement.volume === 1, null, WAIT);

    await playTracks(page, [youtube("keep-scroll"), music("tone-after-scroll")]);
    await waitForReport("youtube", "start", "keep-scroll");
    await page.evaluate(() => window.__kavunPlayer.actions.jumpTo(1));
    await page.getByTestId("youtube-player").waitFor({ state: "detached", ...WAIT });
    await waitForMusic(page);
    assert.equal(await audioVolume(page), 1);
    await context.close();
  });

  it("skips a video on error 150 but not on error 3", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    await playTracks(page, [youtube("err3-stays"), youtube("err150-skips"), music("tone-after-errors")]);
    await waitForReport("youtube", "error", "err3-stays");
    // Well past the fade: error 3 is only logged.
    await page.waitForTimeout(1500);
    assert.equal(await activeIndex(page), 0);
    assert.equal(await page.getByTestId("youtube-player").getAttribute("data-visible"), "true");

    await page.evaluate(() => window.__kavunPlayer.actions.jumpTo(1));
    await waitForReport("youtube", "error", "err150-skips");
    await waitForIndex(page, 2);
    await context.close();
  });

  it("advances a 30 s TikTok slide after 33.6 s and never an 8 s one", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer({ clock: true });
    const now = await page.evaluate(() => Date.now());
    await page.clock.pauseAt(now + 1000);
    await playTracks(page, [tiktok("7390001000000000001", 30), music("tone-after-tiktok")]);
    const frame = page.getByTestId("tiktok-player").locator("iframe");
    await frame.waitFor(WAIT);
    assert.equal(await frame.getAttribute("src"), "https://www.tiktok.com/embed/v2/7390001000000000001?autoplay=1&loop=0&refer=embed");
    assert.equal(await frame.getAttribute("allow"), "autoplay; encrypted-media; fullscreen; picture-in-picture");

    await page.clock.runFor(33_000);
    assert.equal(await page.getByTestId("tiktok-player").getAttribute("data-ending"), "true");
    await page.clock.runFor(599);
    assert.equal(await activeIndex(page), 0);
    await page.clock.runFor(1);
    assert.equal(await activeIndex(page), 1);

    await playTracks(page, [tiktok("7390001000000000008", 8), music("tone-after-short")]);
    await page.getByTestId("tiktok-player").waitFor(WAIT);
    await page.clock.runFor(600_000);
    assert.equal(await activeIndex(page), 0);
    assert.equal(await page.getByTestId("tiktok-player").getAttribute("data-ending"), "false");
    await context.close();
  });

  it("starts a playlist's Facebook video with sound and moves on at its end message", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    await playTracks(page, [facebook("end2fb"), music("tone-after-facebook")]);
    const frame = page.getByTestId("facebook-player").locator("iframe");
    await frame.waitFor(WAIT);
    const src = await frame.getAttribute("src");
    assert.equal(src, "https://www.facebook.com/plugins/video.php?href=https%3A%2F%2Fwww.facebook.com%2Fwatch%3Fv%3Dend2fb&show_text=false&autoplay=1&muted=0&loop=0");
    assert.equal(await page.getByTestId("facebook-player").getAttribute("data-expanded"), "false");
    await waitForIndex(page, 1);
    await page.getByTestId("facebook-player").waitFor({ state: "detached", ...WAIT });
    await context.close();
  });

  it("stops the YouTube video and removes its frame when the shorts view opens", { timeout: 60_000 }, async () => {
    const { context, page } = await openPlayer();
    await playTracks(page, [youtube("keep-shorts")]);
    await waitForReport("youtube", "start", "keep-shorts");
    await page.evaluate(() => window.__kavunPlayer.actions.onOpenShorts());
    await page.getByTestId("youtube-player").waitFor({ state: "detached", ...WAIT });
    assert.equal(await page.locator("iframe[src*='/embed/keep-shorts']").count(), 0);
    assert.equal(await page.getByTestId("alt-view").getAttribute("data-view"), "shorts");
    await context.close();
  });
});
