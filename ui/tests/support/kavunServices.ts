// The real kavun-services for component tests: started on a free loopback port with a
// throw-away database and media folder, in Auth emulator mode so tests sign their own requests
// with unsigned emulator tokens, allowing the test page's origin. Stopped with stop().
//
// Uses KAVUN_SERVICES_BIN, else kavun-services in the build folder beside ui/ (BUILD_DIR, by
// default build/, which make build fills).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const PROJECT_ID = "demo-kavun";

export interface RunningServices {
  base: string;
  mediaDir: string;
  stop(): Promise<void>;
}

function servicesBinary(): string {
  const program = process.env.KAVUN_SERVICES_BIN ?? resolve(process.cwd(), "..", process.env.BUILD_DIR ?? "build", "kavun-services");
  if (!existsSync(program)) throw new Error(`no kavun-services at ${program}: run make build first`);
  return program;
}

function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once("error", fail);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

/** Whether something accepts connections on the port (the page's fetch would log refusals). */
function listening(port: number): Promise<boolean> {
  return new Promise((done) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      done(true);
    });
    socket.once("error", () => done(false));
  });
}

function stopped(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => child.once("exit", () => done()));
}

/** Starts the service for pages of `origin`; resolves once it answers. */
export async function startKavunServices(origin: string, extraArgs: string[] = []): Promise<RunningServices> {
  const folder = mkdtempSync(join(tmpdir(), "kavun-ui-services-"));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const mediaDir = join(folder, "media");
  const args = [
    "--listen", `127.0.0.1:${port}`, "--database", join(folder, "services.sqlite3"),
    "--media-dir", mediaDir, "--media-base-url", base + "/media",
    "--firebase-project", PROJECT_ID, "--auth-emulator", "--cors-origins", origin, "--workers", "4",
    ...extraArgs,
  ];
  const child = spawn(servicesBinary(), args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout?.on("data", (d) => (output += d));
  child.stderr?.on("data", (d) => (output += d));
  const deadline = Date.now() + 30_000;
  while (!(await listening(port))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      child.kill("SIGKILL");
      rmSync(folder, { recursive: true, force: true });
      throw new Error("kavun-services did not start:\n" + output);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  return {
    base,
    mediaDir,
    async stop() {
      child.kill("SIGTERM");
      await stopped(child);
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

const base64url = (text: string) => Buffer.from(text).toString("base64url");

/** An unsigned ID token of the Auth emulator for `uid`, which the service takes in emulator mode. */
export function emulatorToken(uid: string, lifetimeSeconds = 3600): string {
  const now = Math.floor(Date.now() / 1000);
  const claims = {
    iss: `https://securetoken.google.com/${PROJECT_ID}`,
    aud: PROJECT_ID,
    sub: uid,
    user_id: uid,
    iat: now - 10,
    auth_time: now - 10,
    exp: now + lifetimeSeconds,
  };
  return `${base64url(JSON.stringify({ alg: "none", typ: "JWT" }))}.${base64url(JSON.stringify(claims))}.`;
}
