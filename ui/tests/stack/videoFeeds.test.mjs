// The two video views on the local stack in Chromium: the shorts feed on kavun-services'
// trending list (an offline trending file naming stand-in videos, see
// ../browser/support/embedStandIns.mjs), and the channel video feed playing the catalogue's
// clips from the service's demo media and saving one into a signed-in user's playlist.
//
// Needs KAVUN_SERVICES_BIN; KAVUN_MEDIA_DIR (the demo media) for the channel video feed. Takes
// ports 8787 and 9099 while it runs.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../browser/support/browser.mjs";
import { startAuthEmulator } from "../browser/support/authEmulator.mjs";
import { startEmbedStandIns, standInFlags } from "../browser/support/embedStandIns.mjs";
import { startStaticServer } from "../browser/support/staticServer.mjs";
import { startUiServer } from "../browser/support/uiServer.mjs";
import { communityCall, pageIdToken, signInWithDevAccount } from "./support/devSignIn.mjs";
import { startServices } from "./support/services.mjs";

const WAIT = { timeout: 30_000 };

// Trending items per language; the ids tell the stand-in player what the video does.
const TRENDING = {
  vi: [
    { youtube_id: "keep-vi-first", title: "Bài thứ nhất", channel: "Kênh A", view_count: "1,234,567", source_tag: "trending" },
    { youtube_id: "end2-vi-second", title: "Bài thứ hai", channel: "Kênh B", view_count: 999 },
    { youtube_id: "keep-vi-third", title: "Bài thứ ba", channel: "Kênh C", view_count: 1500 },
    { youtube_id: "keep-vi-fourth", title: "Bài thứ tư", channel: "Kênh D" },
  ],
  en: [{ youtube_id: "keep-en-first", title: "First song", channel: "Channel E", view_count: 42 }],
};

let ui;
let browser;
let emulator;
let services;
let standIns;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "kavun-video-feeds-"));
  const trendingFile = join(folder, "trending.json");
  writeFileSync(trendingFile, JSON.stringify(TRENDING));
  process.env.KAVUN_SERVICES_TRENDING_FILE = trendingFile;
  emulator = await startAuthEmulator();
  ui = process.env.KAVUN_UI_OUT ? await startStaticServer(process.env.KAVUN_UI_OUT) : await startUiServer();
  services = await startServices(ui.base);
  standIns = await startEmbedStandIns();
  browser = await launchBrowser(standInFlags(standIns));
});
after(async () => {
  await browser?.close();
  await standIns?.close();
  await services?.stop();
  await ui?.close();
  await emulator?.stop();
  delete process.env.KAVUN_SERVICES_TRENDING_FILE;
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1100, height: 780 }, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("[page error]", error.message));
  return { context, page };
}

async function openView(page, action) {
  await page.waitForFunction(() => window.__kavunPlayer !== undefined, null, WAIT);
  await page.evaluate((name) => window.__kavunPlayer.actions[name](), action);
}

const activeShort = (page) => page.locator('[data-testid="shorts-item"][data-active="true"]');
const shortsLoads = () =>
  standIns.reports("youtube", "received").filter((r) => r.data.func === "loadVideoById").map((r) => r.data.args[0]);

async function waitFor(check, what) {
  const deadline = Date.now() + WAIT.timeout;
  while (Date.now() < deadline) {
    if (check()) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail("timed out waiting for " + what);
}

describe("video views on the local stack", () => {
  it("shows trending shorts, moves one item per wheel event, follows the end of a video and switches language", { timeout: 90_000 }, async () => {
    const { context, page } = await openPage();
    await page.goto(ui.base + "/");
    await openView(page, "onOpenShorts");
    await page.getByTestId("shorts-item").nth(3).waitFor(WAIT);
    assert.equal(await page.getByTestId("shorts-item").count(), 4);
    const frame = page.getByTestId("shorts-frame");
    assert.match(await frame.getAttribute("src"), /^https:\/\/www\.youtube-nocookie\.com\/embed\/keep-vi-first\?autoplay=1&mute=1&controls=1&playsinline=1&rel=0&modestbranding=1&enablejsapi=1&origin=/);
    await waitFor(() => shortsLoads().includes("keep-vi-first"), "the first item loaded into the frame");
    assert.match(await activeShort(page).innerText(), /1\.2M views/);
    assert.match(await activeShort(page).innerText(), /#trending/);

    // One wheel event with a large distance moves exactly one item.
    // Over the item's information (the frame above the item takes its own wheel events).
    const box = await activeShort(page).getByTestId("shorts-info").boundingBox();
    await page.mouse.move(box.x + box.width / 3, box.y + box.height - 10);
    await page.mouse.wheel(0, 5000);
    await page.waitForFunction(() => document.querySelector('[data-testid="shorts-item"][data-active="true"]')?.textContent.includes("Bài thứ hai"), null, WAIT);
    await waitFor(() => shortsLoads().includes("end2-vi-second"), "the second item loaded into the frame");

    // The second video reports its end: the feed moves to the third.
    await page.waitForFunction(() => document.querySelector('[data-testid="shorts-item"][data-active="true"]')?.textContent.includes("Bài thứ ba"), null, WAIT);
    const seen = await page.evaluate(() => JSON.parse(localStorage.getItem("zemora-music-shorts-seen-vi")));
    assert.deepEqual(seen, ["keep-vi-first", "end2-vi-second", "keep-vi-third"]);

    await page.getByRole("button", { name: "English" }).click();
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="shorts-item"]').length === 1, null, WAIT);
    assert.match(await activeShort(page).innerText(), /First song/);
    await context.close();
  });

  it("plays the catalogue's clips one after another and saves one to a playlist", { skip: !process.env.KAVUN_MEDIA_DIR, timeout: 120_000 }, async () => {
    const { context, page } = await openPage();
    await signInWithDevAccount(page, ui.base);
    const created = await communityCall(page, "POST", "/playlists", await pageIdToken(page), { name: "Clips" });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    await page.reload();
    await page.waitForFunction(() => window.__kavunPlayer?.store.get().playlists.some((p) => p.name === "Clips"), null, WAIT);
    await openView(page, "onOpenTikTok");

    const playing = (previous) =>
      page.waitForFunction(
        (before) => {
          const video = document.querySelector("video[data-kavun-channel-video]");
          if (!video || video.paused || video.error || video.currentTime < 0.5) return false;
          return video.currentSrc !== before && { src: video.currentSrc, time: video.currentTime };
        },
        previous,
        WAIT,
      );
    const first = await (await playing(null)).jsonValue();
    assert.match(first.src, /^http:\/\/127\.0\.0\.1:8787\/media\/tiktok\/.+\.mp4$/);
    assert.equal(await page.locator('[data-testid="channel-video-item"][data-active="true"]').getAttribute("data-item-index"), "0");

    // The end of the first clip plays the second, fetched ahead into memory.
    await page.evaluate(() => {
      const video = document.querySelector("video[data-kavun-channel-video]");
      video.currentTime = video.duration - 0.3;
    });
    const second = await (await playing(first.src)).jsonValue();
    assert.match(second.src, /^blob:/);
    const active = page.locator('[data-testid="channel-video-item"][data-active="true"]');
    assert.equal(await active.getAttribute("data-item-index"), "1");

    // Save the playing clip into the playlist.
    const itemId = await page.evaluate(() => {
      const video = document.querySelector("video[data-kavun-channel-video]");
      return video.closest("[data-testid=channel-video-item]").dataset.itemIndex;
    });
    assert.equal(itemId, "1");
    await active.getByRole("button", { name: "Save to playlist" }).click();
    // Texts in the page's language, whichever it is.
    await page.getByRole("dialog", { name: /^(Save to playlist|Lưu vào playlist)$/ }).getByRole("button", { name: /Clips/ }).click();
    await page.getByText(/^(Saved!|Đã lưu!)$/).waitFor(WAIT);
    assert.equal(await page.getByRole("dialog").count(), 0);

    const listed = await communityCall(page, "GET", "/playlists", await pageIdToken(page));
    const tracks = listed.body.data.find((p) => p.name === "Clips").tracks;
    assert.equal(tracks.length, 1);
    assert.equal(tracks[0].source, "tiktok");
    assert.equal(tracks[0].audioUrl, "");
    assert.equal(tracks[0].isVideo, true);
    assert.equal(tracks[0].tiktokId, tracks[0].id);
    assert.match(tracks[0].id, /^\d{19}$/);
    // The player was asked to load the playlists again.
    await page.waitForFunction(() => window.__kavunPlayer.store.get().playlists.find((p) => p.name === "Clips")?.tracks.length === 1, null, WAIT);
    await context.close();
  });
});
