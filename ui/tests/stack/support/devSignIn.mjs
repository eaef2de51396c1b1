// Signing a page in the way the desktop host does it, against the development sign-in endpoints
// of kavun-services and the Auth emulator: consent page, loopback redirect, token exchange, user
// info, then "/desktop-auth" with the tokens. Also the signed-in page's token and its calls to
// the community API.
import assert from "node:assert/strict";
import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { SERVICES } from "./services.mjs";

export const DEV_ACCOUNT = "dev@kavun.test";
const CLIENT_ID = "kavun-local-development";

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

/** Signs the page in as the development account; ends on the home page, signed in. */
export async function signInWithDevAccount(page, uiBase) {
  // 1. Consent: the host opens this address in the browser; the developer picks an account.
  const loopback = await startLoopback();
  const verifier = base64url(randomBytes(64));
  const challenge = base64url(createHash("sha256").update(verifier).digest());
  const consent =
    `${SERVICES}/dev/oauth/authorize?client_id=${CLIENT_ID}&redirect_uri=${encodeURIComponent(loopback.redirectUri)}` +
    `&response_type=code&scope=openid%20email%20profile&code_challenge=${challenge}` +
    `&code_challenge_method=S256&access_type=offline&prompt=select_account`;
  await page.goto(consent);
  await page.getByRole("button", { name: DEV_ACCOUNT }).click();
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
  assert.equal(info.email, DEV_ACCOUNT);

  // 3. The host navigates the window to /desktop-auth with the tokens; the page signs in.
  const e = encodeURIComponent;
  await page.goto(`${uiBase}/desktop-auth#id_token=${e(tokens.id_token)}&access_token=${e(tokens.access_token)}&email=${e(info.email)}`);
  await page.getByText("Đăng nhập thành công!").waitFor();
  await page.waitForURL(uiBase + "/");
  await page.getByTitle("Sign out").waitFor();
}

/** The signed-in user's current Firebase ID token, as the page keeps it. */
export function pageIdToken(page) {
  return page.evaluate(() => {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key.startsWith("firebase:authUser:")) return JSON.parse(localStorage.getItem(key)).stsTokenManager.accessToken;
    }
    return null;
  });
}

/** A request of the community client's form, sent from the page (its origin, its token). */
export function communityCall(page, method, path, token, body) {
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
