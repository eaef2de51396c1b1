// The local stack end to end in Chromium: sign in through the development sign-in endpoints of
// kavun-services and the Firebase Auth emulator (the same steps the desktop host takes: consent
// page, loopback redirect, token exchange, user info, then "/desktop-auth" with the tokens),
// create a playlist with the signed-in user's token from the page, reload, and find it again;
// then play-ready checks of the catalogue and its demo media.
//
// Needs KAVUN_SERVICES_BIN (the built kavun-services); KAVUN_MEDIA_DIR (the generated demo
// media) enables the media checks; KAVUN_UI_OUT serves another build of the UI than out/. The
// service takes port 8787, the address the UI is built for.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { newPage } from "../browser/support/browser.mjs";
import { startStack, stopStack } from "./support/stack.mjs";
import { communityCall, pageIdToken, signInWithDevAccount } from "./support/devSignIn.mjs";

let ui;
let browser;
let emulator;
let services;

before(async () => {
  ({ ui, browser, emulator, services } = await startStack());
});
after(() => stopStack({ browser, services, ui, emulator }));

describe("local stack", () => {
  it("signs in through the development endpoints, creates a playlist and finds it after a reload", { timeout: 120_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    await signInWithDevAccount(page, ui.base);

    // A playlist made with the session's token, then the same user after a reload.
    const created = await communityCall(page, "POST", "/playlists", await pageIdToken(page), { name: "Road trip" });
    assert.equal(created.status, 201, JSON.stringify(created.body));
    await page.reload();
    await page.getByTitle("Sign out").waitFor();
    const listed = await communityCall(page, "GET", "/playlists", await pageIdToken(page));
    assert.equal(listed.status, 200, JSON.stringify(listed.body));
    assert.deepEqual(listed.body.data.map((p) => p.name), ["Road trip"]);
    await context.close();
  });

  it("serves the catalogue from the bundle and its media from the service", { skip: !process.env.KAVUN_MEDIA_DIR, timeout: 60_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/");
    const checks = await page.evaluate(async () => {
      const music = await (await fetch("/data/music/background-music.json")).json();
      const channel = await (await fetch("/data/channels/kavun-en-chill.json")).json();
      const probe = async (url) => {
        const response = await fetch(url, { headers: { Range: "bytes=0-1023" } });
        return [response.status, response.headers.get("Content-Type"), (await response.arrayBuffer()).byteLength];
      };
      return [
        await probe(music.tracks[0].audioUrl),
        await probe(music.tracks.find((t) => t.coverUrl).coverUrl),
        await probe(channel.items[0].videoUrl),
        await probe(channel.items[0].coverUrl),
      ];
    });
    assert.deepEqual(checks, [
      [206, "audio/mpeg", 1024],
      [206, "image/jpeg", 1024],
      [206, "video/mp4", 1024],
      [206, "image/jpeg", 1024],
    ]);
    await context.close();
  });
});
