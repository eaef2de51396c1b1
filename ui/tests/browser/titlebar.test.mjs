// The title bar in Chromium, on the built bundle.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { injectFakeHost, launchBrowser, newPage } from "./support/browser.mjs";
import { startUiServer } from "./support/uiServer.mjs";

let ui;
let browser;

before(async () => {
  ui = await startUiServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await ui?.close();
});

async function openHome(options = {}) {
  const { context, page } = await newPage(browser, ui.base);
  if (options.desktop) await injectFakeHost(context, { "window.start_drag": null, check_for_updates: { available: false } });
  await page.goto(ui.base + "/");
  await page.getByTestId("title-bar").waitFor();
  return { context, page };
}

describe("title bar", () => {
  it("shows the player's feed below the bar", async () => {
    const { context, page } = await openHome();
    await page.getByTestId("feed").waitFor({ state: "attached" });
    assert.equal(await page.title(), "Zemora Music — Free Unlimited Music Player, No Ads");
    assert.equal(await page.locator("html").getAttribute("lang"), "en");
    await context.close();
  });

  it("switches the language and keeps it across a reload", async () => {
    const { context, page } = await openHome();
    const toggle = page.getByTitle("Toggle language");
    assert.equal(await toggle.innerText(), "EN");
    await toggle.click();
    assert.equal(await toggle.innerText(), "VI");
    await page.getByText("Đăng nhập", { exact: true }).waitFor();
    await page.reload();
    await page.getByText("Đăng nhập", { exact: true }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("zemora-music-language")), "vi");
    await context.close();
  });

  it("chooses an accent and clears it", async () => {
    const { context, page } = await openHome();
    await page.getByTitle("Choose accent color").click();
    await page.getByTitle("Indigo (auto)").waitFor();
    await page.getByTitle("Green").click();
    assert.equal(await page.evaluate(() => localStorage.getItem("zemora-music-accent")), "7");
    await page.getByTitle("Choose accent color").click();
    assert.equal(await page.getByTitle("Green").getAttribute("aria-pressed"), "true");
    await page.getByText("↺ Auto-rotate").click();
    assert.equal(await page.evaluate(() => localStorage.getItem("zemora-music-accent")), null);
    await page.getByTitle("Choose accent color").click();
    await page.getByTitle("Indigo (auto)").waitFor();
    await page.mouse.click(500, 500);
    assert.equal(await page.getByText("Sidebar color").count(), 0);
    await context.close();
  });

  it("copies the account number from the support dialog", async () => {
    const { context, page } = await openHome();
    await page.getByText("Support Us").click();
    await page.getByText("Support Kavun Music").waitFor();
    const number = await page.getByTestId("account-number").innerText();
    await page.getByRole("button", { name: "Copy" }).click();
    await page.getByText("Copied", { exact: true }).waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), number);
    await page.getByText("Copy", { exact: true }).waitFor({ timeout: 5000 });
    await page.getByRole("tab", { name: "USDT" }).click();
    await page.getByTestId("usdt-address").waitFor();
    await page.getByRole("button", { name: "Close" }).last().click();
    assert.equal(await page.getByText("Support Kavun Music").count(), 0);
    await context.close();
  });

  it("asks the host for a window drag from empty bar space only", async () => {
    const { context, page } = await openHome({ desktop: true });
    await page.getByText("Up to date").waitFor();
    const drags = () => page.evaluate(() => window.__hostCalls.filter((c) => c.cmd === "window.start_drag").length);
    await page.getByText("Up to date").click();
    await page.getByTitle("Toggle language").click();
    await page.getByTitle("Toggle language").click();
    await page.getByTitle("Choose accent color").click();
    await page.getByTitle("Choose accent color").click();
    await page.getByText("Support Us").click();
    await page.getByRole("button", { name: "Close" }).last().click();
    await page.getByText("Login").hover();
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await drags(), 0);
    const bar = await page.getByTestId("title-bar").boundingBox();
    await page.mouse.move(bar.x + 200, bar.y + bar.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    assert.equal(await drags(), 1);
    assert.deepEqual(
      await page.evaluate(() => window.__hostCalls.filter((c) => c.cmd === "check_for_updates").length),
      1,
    );
    await context.close();
  });
});

describe("desktop sign-in start", () => {
  it("asks the host to open the browser and waits with the placeholder", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await injectFakeHost(context, { open_google_auth: "Browser opened, listening on port 43123" });
    await page.goto(ui.base + "/");
    await page.getByText("Login", { exact: true }).click();
    await page.getByTestId("account-loading").waitFor();
    const calls = await page.evaluate(() => window.__hostCalls.map((c) => c.cmd));
    assert.deepEqual(calls.filter((c) => c === "open_google_auth"), ["open_google_auth"]);
    assert.equal(context.pages().length, 1);
    await context.close();
  });

  it("alerts when the host cannot open the browser", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await injectFakeHost(context, {});
    await page.goto(ui.base + "/");
    const alert = new Promise((resolve) => page.once("dialog", async (d) => (resolve(d.message()), await d.dismiss())));
    await page.getByText("Login", { exact: true }).click();
    const text = await alert;
    assert.ok(text.startsWith("Lỗi mở trình duyệt:\nCommand open_google_auth not found\n\nKiểm tra: "), text);
    await page.getByText("Login", { exact: true }).waitFor();
    await context.close();
  });
});

describe("other pages", () => {
  it("answers an unknown address with the 404 page", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/no/such/page");
    await page.getByText("This page could not be found.").waitFor();
    assert.equal(await page.title(), "404: This page could not be found.");
    await context.close();
  });

  it("shows the bilingual privacy policy, Vietnamese first", async () => {
    const { context, page } = await newPage(browser, ui.base);
    await page.goto(ui.base + "/privacy");
    await page.getByText("Chính sách quyền riêng tư").waitFor();
    assert.equal(await page.title(), "Privacy Policy | Kavun Music");
    const langs = await page.locator("section[lang]").evaluateAll((s) => s.map((e) => e.getAttribute("lang")));
    assert.deepEqual(langs, ["vi", "en"]);
    await context.close();
  });
});
