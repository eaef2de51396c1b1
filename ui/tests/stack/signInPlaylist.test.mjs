// The local stack end to end in Chromium: sign in through the development sign-in endpoints of
// kavun-services and the Firebase Auth emulator (the same steps the desktop host takes: consent
// page, loopback redirect, token exchange, user info, then "/desktop-auth" with the tokens),
// create a playlist with the signed-in user's token from the page, reload, and find it again;
// then play-ready checks of the catalogue and its demo media.
//
// Needs KAVUN_SERVICES_BIN (the built kavun-services); KAVUN_MEDIA_DIR (the generated demo
// media) enables the media checks; KAVUN_UI_OUT serves another build of the UI than out/. The service takes port 8787, the address the UI is built for.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, newPage } from "../browser/support/browser.mjs";
import { startAuthEmulator } from "../browser/support/authEmulator.mjs";
import { startUiServer } from "../browser/support/uiServer.mjs";
import { startStaticServer } from "../browser/support/staticServer.mjs";

const SERVICES = "http://127.0.0.1:8787";
const CLIENT_ID = "kavun-local-development";

let ui;
let browser;
let emulator;
let services;
let folder;

async function answers(url) {
  try {
    await fetch(url);
    return true;
  } catch {
    return false;
  }
}

async function startServices(origin) {
  if (!process.env.KAVUN_SERVICES_BIN) throw new Error("KAVUN_SERVICES_BIN is not set");
  if (await answers(SERVICES + "/")) throw new Error("port 8787 is already taken; stop the running service first");
  folder = mkdtempSync(join(tmpdir(), "kavun-stack-test-"));
  const args = [
    "--listen", "127.0.0.1:8787", "--database", join(folder, "services.sqlite3"),
    "--media-dir", process.env.KAVUN_MEDIA_DIR || join(folder, "media"),
    "--media-base-url", SERVICES + "/media", "--firebase-project", "demo-kavun",
    "--auth-emulator", "--dev-sign-in", "--cors-origins", `${origin},http://localhost:3001`,
  ];
  const child = spawn(process.env.KAVUN_SERVICES_BIN, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const deadline = Date.now() + 30_000;
  while (!(await answers(SERVICES + "/"))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      child.kill();
      throw new Error("kavun-services did not start:\n" + output);
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  return {
    async stop() {
      child.kill("SIGTERM");
      if (child.exitCode === null) await new Promise((resolve) => child.once("exit", resolve));
    },
  };
}

/** The loopback listener of the desktop host: takes the one redirect and hands out the code. */
async function startLoopback() {
  let deliver;
  const code = new Promise((resolve) => (deliver = resolve));
  const server = createServer((req, res) => {
    const query = new URL(req.url, "http://127.0.0.1").searchParams;
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    res.end("<!DOCTYPE html><p>signed in</p>");
    deliver(query.get("code") ?? "error:" + query.get("error"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { redirectUri: `http://127.0.0.1:${server.address().port}`, code, close: () => server.close() };
}

const base64url = (bytes) => Buffer.from(bytes).toString("base64url");

before(async () => {
  emulator = await startAuthEmulator();
  // KAVUN_UI_OUT: a built UI folder other than out/ (served the same way).
  ui = process.env.KAVUN_UI_OUT ? await startStaticServer(process.env.KAVUN_UI_OUT) : await startUiServer();
  services = await startServices(ui.base);
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await services?.stop();
  await ui?.close();
  await emulator?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** The signed-in user's current Firebase ID token, as the page keeps it. */
function pageIdToken(page) {
  return page.evaluate(() => {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key.startsWith("firebase:authUser:")) return JSON.parse(localStorage.getItem(key)).stsTokenManager.accessToken;
    }
    return null;
  });
}

/** A request of the community client's form, sent from the page (its origin, its token). */
function communityCall(page, method, path, token, body) {
  return page.evaluate(
    async ([method, url, token, body]) => {
      const headers = { Authorization: "Bearer " + token };
      if (body !== undefined) headers["Content-Type"] = "application/json";
      const response = await fetch(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
      return { status: response.status, body: await response.json() };
    },
    [method, SERVICES + "/api/music" + path, token, body],
  );
}

describe("local stack", () => {
  it("signs in through the development endpoints, creates a playlist and finds it after a reload", { timeout: 120_000 }, async () => {
    const { context, page } = await newPage(browser, ui.base);
    // 1. Consent: the host opens this address in the browser; the developer picks an account.
    const loopback = await startLoopback();
    const verifier = base64url(randomBytes(64));
    const challenge = base64url(createHash("sha256").update(verifier).digest());
    const consent =
      `${SERVICES}/dev/oauth/authorize?client_id=${CLIENT_ID}&redirect_uri=${encodeURIComponent(loopback.redirectUri)}` +
      `&response_type=code&scope=openid%20email%20profile&code_challenge=${challenge}` +
      `&code_challenge_method=S256&access_type=offline&prompt=select_account`;
    await page.goto(consent);
    await page.getByRole("button", { name: "dev@kavun.test" }).click();
    const code = await Promise.race([loopback.code, new Promise((r) => setTimeout(() => r("error:no redirect"), 30_000))]);
    loopback.close();
    assert.doesNotMatch(code, /^error:/);

    // 2. Token exchange and user info, as the host does them.
    const form = new URLSearchParams({
      code, client_id: CLIENT_ID, client_secret: "kavun-local-development",
      redirect_uri: loopback.redirectUri, grant_type: "authorization_code", code_verifier: verifier,
    });
    const tokens = await (await fetch(SERVICES + "/dev/oauth/token", { method: "POST", body: form })).json();
    assert.ok(tokens.id_token && tokens.access_token, JSON.stringify(tokens));
    const info = await (await fetch(SERVICES + "/dev/oauth/userinfo", { headers: { Authorization: "Bearer " + tokens.access_token } })).json();
    assert.equal(info.email, "dev@kavun.test");

    // 3. The host navigates the window to /desktop-auth with the tokens; the page signs in.
    const e = encodeURIComponent;
    await page.goto(`${ui.base}/desktop-auth#id_token=${e(tokens.id_token)}&access_token=${e(tokens.access_token)}&email=${e(info.email)}`);
    await page.getByText("Đăng nhập thành công!").waitFor();
    await page.waitForURL(ui.base + "/");
    await page.getByTitle("Sign out").waitFor();

    // 4. A playlist made with the session's token, then the same user after a reload.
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
