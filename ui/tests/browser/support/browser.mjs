// Debian's Chromium driven through playwright-core; no browser is downloaded.
import { chromium } from "playwright-core";

export const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

const FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** Chromium with the shared flags; `extraFlags` adds more (an autoplay policy, for instance). */
export function launchBrowser(extraFlags = []) {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...FLAGS, ...extraFlags] });
}

/** A fresh context with the window size of the app and clipboard access. */
export async function newPage(browser, base) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 780 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: base });
  const page = await context.newPage();
  page.on("pageerror", (error) => console.error("[page error]", error.message));
  return { context, page };
}

/**
 * Makes the page believe it runs in the desktop host: the host flag and a bridge object that
 * records commands in window.__hostCalls and answers from a small table.
 */
export async function injectFakeHost(context, answers = {}) {
  await context.addInitScript((table) => {
    window.__DESKTOP_HOST__ = true;
    window.__hostCalls = [];
    window.webkit = {
      messageHandlers: {
        kavun: {
          postMessage({ cmd, args }) {
            window.__hostCalls.push({ cmd, args });
            if (cmd in table) return Promise.resolve(JSON.stringify({ ok: table[cmd] }));
            return Promise.resolve(JSON.stringify({ error: `Command ${cmd} not found` }));
          },
        },
      },
    };
  }, answers);
}

/**
 * Firebase's popup flow loads Google's hosted iframe helper script, which an offline machine
 * cannot reach. This stand-in gives the flow an inert helper frame, so the popup itself (served
 * by the Auth emulator) opens and its cancellation can be observed.
 */
export async function stubHostedAuthHelper(context) {
  await context.addInitScript(() => {
    const iframe = {
      restyle: async () => {},
      ping: (callback) => {
        callback();
        return Promise.resolve();
      },
      register: () => {},
      send: () => {},
    };
    window.gapi = {
      iframes: {
        Iframe: function Iframe() {},
        CROSS_ORIGIN_IFRAMES_FILTER: {},
        getContext: () => ({ open: (_config, onOpen) => onOpen(iframe) }),
      },
    };
  });
}
