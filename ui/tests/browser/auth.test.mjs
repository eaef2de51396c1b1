// Sign-in in Chromium against the Firebase Auth emulator, on the built bundle.
import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, newPage, stubHostedAuthHelper } from "./support/browser.mjs";
import { startAuthEmulator } from "./support/authEmulator.mjs";
import { startUiServer } from "./support/uiServer.mjs";

let ui;
let browser;
let emulator;

before(async () => {
  emulator = await startAuthEmulator();
  ui = await startUiServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await ui?.close();
  await emulator?.stop();
});
beforeEach(() => emulator.clearAccounts());

// The Auth emulator accepts an unsigned Google ID token written as JSON claims.
function fakeGoogleIdToken(email) {
  return JSON.stringify({ sub: "google-" + email, email, email_verified: true });
}

function fragment(params) {
  return "#" + new URLSearchParams(params).toString();
}

async function pathAndHash(page) {
  return page.evaluate(() => location.pathname + location.hash);
}

describe("desktop-auth page", () => {
  it("signs in, cleans the address, goes home and keeps the session after a reload", async () => {
    const { context, page } = await newPage(browser, ui.base);
    const email = "mai@example.com";
    await page.goto(
      ui.base + "/desktop-auth" + fragment({ id_token: fakeGoogleIdToken(email), access_token: "fake-access", email }),
    );
    await page.getByText("Đăng nhập thành công!").waitFor();
    assert.equal(await pathAndHash(page), "/desktop-auth");
    assert.equal(await page.getByText("Đang chuyển hướng về Kavun Music...").count(), 1);
    await page.waitForURL(ui.base + "/");
    await page.getByTitle("Sign out").waitFor();
    assert.equal(await page.getByText(email).innerText(), email);
    // The tokens never stay in the history.
    assert.equal(await page.evaluate(() => history.length <= 2), true);

    await page.reload();
    await page.getByTitle("Sign out").waitFor();
    await page.getByTitle("Sign out").click();
    await page.getByText("Login", { exact: true }).waitFor();
    await context.close();
  });

  for (const [name, hash, shown] of [
    ["an error decoded twice", "#error=OAuth%2520timeout%253A%2520x", "OAuth timeout: x"],
    ["an error encoded once", "#error=OAuth%20timeout%3A%20x", "OAuth timeout: x"],
    ["an error beside tokens", "#error=access_denied&id_token=a&access_token=b", "access_denied"],
  ]) {
    it(`shows ${name}`, async () => {
      const { context, page } = await newPage(browser, ui.base);
      await page.goto(ui.base + "/desktop-auth" + hash);
      await page.getByText("Đăng nhập thất bại").waitFor();
      assert.equal(await page.locator("pre").innerText(), shown);
      await page.getByText("Về trang chủ").click();
      await page.waitForURL(ui.base + "/");
      await page.getByText("Login", { exact: true }).waitFor();
      await context.close();
    });
  }

  it("reports missing tokens and leaves the fragment in the address", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/desktop-auth#id_token=abc&access_token=");
    await page.getByText("Missing id_token or access_token in URL hash").waitFor();
    assert.equal(await pathAndHash(page), "/desktop-auth#id_token=abc&access_token=");
    await context.close();
  });

  it("goes straight home without a fragment", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/desktop-auth");
    await page.waitForURL(ui.base + "/");
    await page.getByTestId("title-bar").waitFor();
    await context.close();
  });

  it("shows Firebase's message when the credential is refused", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/desktop-auth" + fragment({ id_token: "not-a-token", access_token: "x" }));
    await page.getByText("Đăng nhập thất bại").waitFor();
    assert.match(await page.locator("pre").innerText(), /auth\//);
    await context.close();
  });
});

describe("browser sign-in path", () => {
  it("alerts that the sign-in was cancelled when the popup is closed", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await stubHostedAuthHelper(context);
    await page.goto(ui.base + "/");
    const alert = new Promise((resolve) => page.once("dialog", async (d) => (resolve(d.message()), await d.dismiss())));
    const popup = page.waitForEvent("popup");
    await page.getByText("Login", { exact: true }).click();
    await page.getByText("Signing in...").waitFor();
    await (await popup).close();
    assert.equal(await alert, "Đăng nhập bị hủy.");
    await page.getByText("Login", { exact: true }).waitFor();
    await context.close();
  });
});
