// The address the browser tests load the built UI from: UI_BASE_URL when given (the real
// host's local UI server), else a static server over out/ with the same address rules.
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { startStaticServer } from "./staticServer.mjs";

const OUT = fileURLToPath(new URL("../../../../out/", import.meta.url));

export async function startUiServer() {
  if (process.env.UI_BASE_URL) return { base: process.env.UI_BASE_URL.replace(/\/$/, ""), close: async () => {} };
  if (!existsSync(OUT + "index.html")) throw new Error(`no built UI in ${OUT}: run npm run build first`);
  return startStaticServer(OUT.replace(/\/$/, ""));
}
