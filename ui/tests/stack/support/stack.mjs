// The whole local stack for one test file: the Auth emulator, the built UI (KAVUN_UI_OUT: a built
// folder other than out/, served the same way), kavun-services and headless Chromium.
import { launchBrowser } from "../../browser/support/browser.mjs";
import { startAuthEmulator } from "../../browser/support/authEmulator.mjs";
import { startStaticServer } from "../../browser/support/staticServer.mjs";
import { startUiServer } from "../../browser/support/uiServer.mjs";
import { startServices } from "./services.mjs";

export async function startStack(browserFlags = []) {
  const stack = {};
  stack.emulator = await startAuthEmulator();
  stack.ui = process.env.KAVUN_UI_OUT ? await startStaticServer(process.env.KAVUN_UI_OUT) : await startUiServer();
  stack.services = await startServices(stack.ui.base);
  stack.browser = await launchBrowser(browserFlags);
  return stack;
}

/** Stops what `startStack` started, in reverse order; parts that never started are skipped. */
export async function stopStack({ browser, services, ui, emulator } = {}) {
  await browser?.close();
  await services?.stop();
  await ui?.close();
  await emulator?.stop();
}
