// kavun-services for the stack tests: started on 127.0.0.1:8787 (the address the UI is built
// for) with the development sign-in, the Auth emulator's tokens and a throw-away database.
//
// Needs KAVUN_SERVICES_BIN (the built kavun-services); KAVUN_MEDIA_DIR (the generated demo
// media) serves the catalogue's audio, covers and videos.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const SERVICES = "http://127.0.0.1:8787";

export async function answers(url) {
  try {
    await fetch(url);
    return true;
  } catch {
    return false;
  }
}

/** Starts the service, allowing the UI's origin; resolves once it answers. */
export async function startServices(origin) {
  if (!process.env.KAVUN_SERVICES_BIN) throw new Error("KAVUN_SERVICES_BIN is not set");
  if (await answers(SERVICES + "/")) throw new Error("port 8787 is already taken; stop the running service first");
  const folder = mkdtempSync(join(tmpdir(), "kavun-stack-test-"));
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
  const removeFolder = () => rmSync(folder, { recursive: true, force: true });
  const deadline = Date.now() + 30_000;
  while (!(await answers(SERVICES + "/"))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      child.kill();
      removeFolder();
      throw new Error("kavun-services did not start:\n" + output);
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  return {
    async stop() {
      child.kill("SIGTERM");
      if (child.exitCode === null) await new Promise((resolve) => child.once("exit", resolve));
      removeFolder();
    },
  };
}
