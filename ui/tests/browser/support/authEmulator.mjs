// Starts and stops the Firebase Auth emulator (offline, auth only) for the browser tests.
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const UI_DIR = fileURLToPath(new URL("../../../", import.meta.url));
export const EMULATOR_URL = "http://127.0.0.1:9099";
export const PROJECT_ID = "demo-kavun";

async function ready() {
  try {
    return (await fetch(EMULATOR_URL + "/")).ok;
  } catch {
    return false;
  }
}

export async function startAuthEmulator() {
  if (await ready()) throw new Error("port 9099 is already taken; stop the running Auth emulator first");
  const child = spawn(
    process.execPath,
    ["node_modules/firebase-tools/lib/bin/firebase.js", "emulators:start", "--only", "auth", "--project", PROJECT_ID],
    {
      cwd: UI_DIR,
      detached: true,
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, NO_UPDATE_NOTIFIER: "1", FIREBASE_CLI_DISABLE_UPDATE_CHECK: "true", CI: "true" },
    },
  );
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const deadline = Date.now() + 90_000;
  while (!(await ready())) {
    if (child.exitCode !== null || Date.now() > deadline) {
      stop(child);
      throw new Error("Auth emulator did not start:\n" + output);
    }
    await new Promise((r) => setTimeout(r, 250));
  }
  return {
    /** Removes every account, so each test starts without users. */
    async clearAccounts() {
      await fetch(`${EMULATOR_URL}/emulator/v1/projects/${PROJECT_ID}/accounts`, { method: "DELETE" });
    },
    async stop() {
      stop(child);
      await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
    },
  };
}

function stop(child) {
  // The emulator runs in its own process group: end exactly that group.
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {
    // already gone
  }
}
