// Playback figures of the real program beside Chromium in app mode and WebKitGTK's MiniBrowser
// running the same UI against the same local stack (kavun-services with the demo media on
// 127.0.0.1:8787):
//   - click to sound: from onPlayTracks to the audio element's "playing", for tracks never
//     loaded and for the same tracks again (cached), each click on a page left at rest for a
//     second as between a person's clicks; the cached clicks again back to back, each as soon as
//     the last one sounds, for comparison with earlier runs;
//   - the gap from "ended" to the next "playing" while the feed advances on its own;
//   - total PSS of the program and its helper processes once a track plays, after 10, 50 and
//     N tracks, each track advanced by seeking to its last seconds, with each process's part
//     after 50 and N tracks;
//   - CPU time of all those processes while a track plays and while it is paused.
// Every browser runs windowed at the program's window size with sound going to the same null
// sink of a private sound server (when PulseAudio is installed), as a user's would. Each goal is
// printed beside its reference; nothing is asserted.
//
//   node scripts/bench/player-bench.mjs <build-folder> <ui-out-folder>
// BENCH_PLAYER_TRACKS (default 200) sets N; BENCH_PLAYER_MINUTES (default 8) bounds each run;
// BENCH_PLAYER_CPU_SECONDS (default 20) is each CPU window; BENCH_PLAYER_BROWSERS (default
// "program,chromium,minibrowser") picks the browsers, in that order.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { freePort, sleep, webdriver } from "./webdriverClient.mjs";
import { fileURLToPath } from "node:url";

const repo = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const { chromium } = createRequire(join(repo, "ui/package.json"))("playwright-core");
const { startStaticServer } = await import(join(repo, "ui/tests/browser/support/staticServer.mjs"));

const [buildDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
const TRACKS = Number(process.env.BENCH_PLAYER_TRACKS ?? 200);
const RUN_LIMIT_MS = Number(process.env.BENCH_PLAYER_MINUTES ?? 8) * 60_000;
const CPU_SECONDS = Number(process.env.BENCH_PLAYER_CPU_SECONDS ?? 20);
const BROWSERS = (process.env.BENCH_PLAYER_BROWSERS ?? "program,chromium,minibrowser").split(",");
const CLICKS = 5;
// The page's rest before each measured click: the previous click's own work (its redraw once the
// track sounds) is over, as it is when a person clicks.
const CLICK_REST_MS = 1000;
// How much of each track is left playing when the bench seeks towards its end (BENCH_PLAYER_SEEK_LEFT
// seconds): enough for the next track's silent start before the end.
const SEEK_LEFT_S = Number(process.env.BENCH_PLAYER_SEEK_LEFT ?? 2);
// The program's window (host/app/run.cpp); the references get the same.
const WINDOW = { width: 1100, height: 780 };
const SERVICES = "http://127.0.0.1:8787";

// ---- page scripts: async function bodies over `args`, run the same way in both browsers ----

// The silence between two tracks: from the outgoing element's "ended" to the moment the
// incoming one plays audibly (its "playing" at a volume above 0, or its volume raised while it
// already plays, timed at the setter). An incoming element that already sounds when the outgoing
// one ends counts 0.
const INSTALL_PROBES = `
  const bench = (window.__bench = { gaps: [], endedAt: null, errors: [] });
  const isAudio = (e) => e.target instanceof HTMLAudioElement && e.target.matches("audio[data-kavun-audio]");
  const audible = (a) => !a.paused && !a.muted && a.volume > 0 && !a.ended;
  const close = (at) => { bench.gaps.push(Math.max(0, at - bench.endedAt)); bench.endedAt = null; };
  document.addEventListener("ended", (e) => {
    if (!isAudio(e)) return;
    bench.endedAt = performance.now();
    const other = [...document.querySelectorAll("audio[data-kavun-audio]")].find((a) => a !== e.target && audible(a) && a.currentTime > 0);
    if (other) close(bench.endedAt);
  }, true);
  const onSound = (e) => { if (isAudio(e) && bench.endedAt !== null && audible(e.target)) close(performance.now()); };
  document.addEventListener("playing", onSound, true);
  document.addEventListener("volumechange", onSound, true);
  // An element already running is heard the moment its volume is set, not when the page gets
  // round to the volumechange event it queues: the setter itself is timed.
  const volume = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, "volume");
  Object.defineProperty(HTMLMediaElement.prototype, "volume", {
    configurable: true,
    get: volume.get,
    set(value) {
      volume.set.call(this, value);
      if (bench.endedAt !== null && this.matches("audio[data-kavun-audio]") && audible(this) && this.currentTime > 0) close(performance.now());
    },
  });
  document.addEventListener("error", (e) => {
    if (isAudio(e)) bench.errors.push((e.target.error && e.target.error.code) + " " + e.target.src.slice(0, 5));
  }, true);
  return true;`;

const CLICK_TO_SOUND = `
  const [tracks] = args;
  return await new Promise((resolve) => {
    const started = performance.now();
    const finish = (value) => { clearTimeout(timer); document.removeEventListener("playing", onPlaying, true); resolve(value); };
    const onPlaying = (e) => { if (e.target.matches && e.target.matches("audio[data-kavun-audio]")) finish(performance.now() - started); };
    const timer = setTimeout(() => finish(null), 30000);
    document.addEventListener("playing", onPlaying, true);
    window.__kavunPlayer.actions.onPlayTracks(tracks, 0);
  });`;

// Waits for the audio element to play, seeks it to its last second, and waits for the next track
// to play. Answers false when a step did not happen within 30 seconds.
const ADVANCE_BY_SEEKING = `
  const audio = () => document.querySelector("audio[data-kavun-audio]");
  const until = async (condition) => {
    const started = performance.now();
    while (!condition()) {
      if (performance.now() - started > 30000) return false;
      await new Promise((r) => setTimeout(r, 20));
    }
    return true;
  };
  const plays = () => { const a = audio(); return a && !a.paused && !a.error && a.readyState >= 2 && isFinite(a.duration) && a.duration > 2; };
  if (!(await until(plays))) return false;
  const store = window.__kavunPlayer.store;
  const index = store.get().activeIndex;
  const src = audio().src;
  audio().currentTime = audio().duration - ${SEEK_LEFT_S};
  return await until(() => store.get().activeIndex !== index && audio().src !== src && plays());`;

// What the player shows and what its audio elements do, for a step that did not happen.
const PLAYER_STATE = `
  const { activeIndex, playing, slides } = window.__kavunPlayer.store.get();
  const elements = [...document.querySelectorAll("audio[data-kavun-audio]")].map((a) =>
    ({ paused: a.paused, ended: a.ended, time: a.currentTime, duration: a.duration, volume: a.volume, error: a.error && a.error.code, ready: a.readyState, src: (a.getAttribute("src") || "").slice(0, 12) }));
  return JSON.stringify({ activeIndex, playing, slides: slides.length, elements });`;

const PLAYER_READY = `
  const started = performance.now();
  while (!(window.__kavunPlayer && (() => { const a = document.querySelector("audio[data-kavun-audio]"); return a && !a.paused && a.currentTime > 0; })())) {
    if (performance.now() - started > 60000) return false;
    await new Promise((r) => setTimeout(r, 50));
  }
  return true;`;

// ---- the two browsers ----


function descendants(pid) {
  const children = readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .filter((d) => {
      try {
        return readFileSync(`/proc/${d}/stat`, "utf8").split(") ")[1].split(" ")[1] === String(pid);
      } catch {
        return false;
      }
    })
    .map(Number);
  return children.flatMap((c) => [c, ...descendants(c)]);
}

/** PSS of the processes in MiB, by process name. */
function pssByName(pids) {
  const byName = new Map();
  for (const pid of pids) {
    try {
      const kib = Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      byName.set(name, (byName.get(name) ?? 0) + kib / 1024);
    } catch {
      // ended meanwhile
    }
  }
  return byName;
}

const pssMiB = (pids) => [...pssByName(pids).values()].reduce((sum, mib) => sum + mib, 0);

// User and system CPU time of the processes, in clock ticks, by process name.
function cpuTicks(pids) {
  const byName = new Map();
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      byName.set(name, (byName.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]));
    } catch {
      // ended meanwhile
    }
  }
  return byName;
}

const TICKS_PER_SECOND = Number(spawnSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).stdout.trim()) || 100;

/** CPU use over `seconds` as percent of one core: the total and the busiest process names. */
async function cpuOver(browser, seconds) {
  const before = cpuTicks(browser.pids());
  const started = Date.now();
  await sleep(seconds * 1000);
  const after = cpuTicks(browser.pids());
  const elapsed = (Date.now() - started) / 1000;
  const parts = [...after].map(([name, ticks]) => [name, ((ticks - (before.get(name) ?? 0)) / TICKS_PER_SECOND / elapsed) * 100]);
  parts.sort((a, b) => b[1] - a[1]);
  return { total: parts.reduce((sum, [, pct]) => sum + pct, 0), parts: parts.filter(([, pct]) => pct >= 1) };
}

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// A WebKitGTK browser through WebKitWebDriver (the program, or MiniBrowser sent to `url`); its
// processes are the driver's descendants.
async function openThroughDriver(name, binary, args, home, url, sound) {
  const port = await freePort();
  const env = {
    ...process.env, ...sound.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state"),
    XDG_CONFIG_HOME: join(home, "config"), XDG_CACHE_HOME: join(home, "cache"), NO_AT_BRIDGE: "1",
  };
  const driver = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore", detached: true });
  for (let i = 0; i < 200; i++) {
    try { await webdriver(port, "GET", "/status"); break; } catch { await sleep(50); }
  }
  const { sessionId } = await webdriver(port, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args } } },
  });
  await webdriver(port, "POST", `/session/${sessionId}/timeouts`, { script: 120_000 });
  await webdriver(port, "POST", `/session/${sessionId}/window/rect`, WINDOW).catch(() => {});
  if (url) await webdriver(port, "POST", `/session/${sessionId}/url`, { url });
  return {
    name,
    async run(body, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, -1);
        (async () => { ${body} })().then(done, (e) => done({ benchError: String(e) }));`;
      return webdriver(port, "POST", `/session/${sessionId}/execute/async`, { script, args });
    },
    pids: () => descendants(driver.pid),
    pss: () => pssMiB(descendants(driver.pid)),
    pssParts: () => pssByName(descendants(driver.pid)),
    async close() {
      await webdriver(port, "DELETE", `/session/${sessionId}`).catch(() => {});
      try { process.kill(-driver.pid, "SIGTERM"); } catch { /* gone */ }
    },
  };
}

const openProgram = (home, sound) =>
  openThroughDriver("kavun-music (WebKitGTK)", join(buildDir, "kavun-music"), ["--automation"], home, undefined, sound);
const openMiniBrowser = (home, sound) =>
  openThroughDriver("MiniBrowser (reference)", MINIBROWSER, ["--automation", "--autoplay-policy=allow"], home,
    "http://localhost:3001/", sound);

// Chromium in app mode on the same UI served at http://localhost:3001, windowed and with sound,
// as a person starts it: the automation library's own switches that change how a page runs
// (muted audio, no background throttling, the blank first page) are left out. Counted: the
// browser process and its helpers, and of the renderers only the one that shows the player
// (the renderer that has played sound); an idle spare renderer kept for a next tab is not.
async function openChromium(profile, sound) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: false,
    env: { ...process.env, ...sound.env },
    viewport: null,
    ignoreDefaultArgs: [
      "--mute-audio", "--hide-scrollbars", "--disable-background-timer-throttling",
      "--disable-backgrounding-occluded-windows", "--disable-renderer-backgrounding", "about:blank",
    ],
    args: [
      "--no-sandbox", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
      `--window-size=${WINDOW.width},${WINDOW.height}`, "--app=http://localhost:3001/",
    ],
  });
  let page = context.pages().find((p) => p.url().startsWith("http://localhost:3001"));
  if (!page) page = await context.waitForEvent("page", { timeout: 30_000 }).catch(() => null);
  if (!page) {
    page = context.pages()[0] ?? (await context.newPage());
    await page.goto("http://localhost:3001/");
  }
  for (const other of context.pages()) if (other !== page) await other.close().catch(() => {});
  const browserPid = readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .find((d) => {
      try {
        const cmdline = readFileSync(`/proc/${d}/cmdline`, "utf8").split("\0");
        return cmdline[0].includes("chromium") && cmdline.includes(`--user-data-dir=${profile}`) && !cmdline.some((a) => a.startsWith("--type="));
      } catch {
        return false;
      }
    });
  const cmdline = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, "utf8");
    } catch {
      return "";
    }
  };
  // The player's renderer is the renderer with the most CPU time so far: it has run the page
  // and its sound, while a spare renderer has only started.
  let playerRenderer = null;
  const pids = () => {
    if (!browserPid) return [];
    const all = [Number(browserPid), ...descendants(Number(browserPid))];
    const renderers = all.filter((pid) => cmdline(pid).includes("--type=renderer"));
    if (playerRenderer === null || !renderers.includes(playerRenderer)) {
      const ticks = (pid) => [...cpuTicks([pid]).values()][0] ?? 0;
      playerRenderer = [...renderers].sort((a, b) => ticks(b) - ticks(a))[0] ?? null;
    }
    return all.filter((pid) => !renderers.includes(pid) || pid === playerRenderer);
  };
  return {
    name: "Chromium --app (reference)",
    run: (body, ...args) => page.evaluate(`(async (args) => { ${body} })(${JSON.stringify(args)})`),
    pids,
    pss: () => pssMiB(pids()),
    pssParts: () => pssByName(pids()),
    describe: () => {
      const all = browserPid ? [Number(browserPid), ...descendants(Number(browserPid))] : [];
      const kept = new Set(pids());
      return all.map((pid) => `${(/--type=(\S+)/.exec(cmdline(pid).replaceAll("\0", " ")) ?? [, "browser"])[1]}${kept.has(pid) ? "" : " (not counted)"}`).join(", ");
    },
    close: () => context.close(),
  };
}

// ---- one measured run ----

const quantile = (xs, q) => {
  if (xs.length === 0) return NaN;
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

async function measure(browser, catalogue) {
  const figures = {
    clickUncached: [], clickCached: [], clickCachedBackToBack: [], gaps: [], pssPlaying: NaN, pss10: NaN, pss50: NaN, pssEnd: NaN,
    cpuPlaying: null, cpuPaused: null, advanced: 0, errors: [],
  };
  // The first script may meet the page between documents: ask again.
  let ready = false;
  for (let i = 0; i < 5 && !ready; i++) ready = (await browser.run(PLAYER_READY).catch(() => false)) === true;
  if (!ready) throw new Error(`${browser.name}: the player did not start`);
  await sleep(1000);
  figures.pssPlaying = browser.pss();
  figures.processes = browser.describe?.();
  figures.cpuPlaying = await cpuOver(browser, CPU_SECONDS);
  await browser.run("window.__kavunPlayer.actions.setPlaying(false); return true;");
  await sleep(2000);
  figures.cpuPaused = await cpuOver(browser, CPU_SECONDS / 2);
  await browser.run("window.__kavunPlayer.actions.setPlaying(true); return true;");
  await browser.run(INSTALL_PROBES);
  const clickAtRest = async (track) => {
    await sleep(CLICK_REST_MS);
    return browser.run(CLICK_TO_SOUND, [track]);
  };
  for (const track of catalogue.fresh) figures.clickUncached.push(await clickAtRest(track));
  for (const track of catalogue.fresh) figures.clickCached.push(await clickAtRest(track));
  for (const track of catalogue.fresh) figures.clickCachedBackToBack.push(await browser.run(CLICK_TO_SOUND, [track]));

  await browser.run(`window.__bench.gaps.length = 0; window.__kavunPlayer.actions.onPlayTracks(args[0], 0); return true;`, catalogue.feed);
  const started = Date.now();
  while (figures.advanced < TRACKS && Date.now() - started < RUN_LIMIT_MS) {
    if ((await browser.run(ADVANCE_BY_SEEKING)) !== true) {
      console.error(`${browser.name}: no next track within 30 s after ${figures.advanced} tracks:`, await browser.run(PLAYER_STATE).catch(String));
      break;
    }
    figures.advanced++;
    if (figures.advanced === 10 || figures.advanced === 50) {
      await sleep(1000);
      figures[`pss${figures.advanced}`] = browser.pss();
      if (figures.advanced === 50) figures.pssParts50 = browser.pssParts?.();
    }
  }
  await sleep(1000);
  figures.pssEnd = browser.pss();
  figures.pssPartsEnd = browser.pssParts?.();
  const probes = await browser.run("return { gaps: window.__bench.gaps, errors: window.__bench.errors };");
  figures.gaps = probes.gaps.slice(0, 50);
  // BENCH_PLAYER_SHOW_GAPS=1 prints every gap measured, to see the spread behind the quantiles.
  if (process.env.BENCH_PLAYER_SHOW_GAPS) console.error("gaps:", figures.gaps.map(Math.round).join(" "));
  figures.errors = probes.errors;
  return figures;
}

function loadCatalogue() {
  const read = (slug) => JSON.parse(readFileSync(join(outDir, "data/music", `${slug}.json`), "utf8")).tracks;
  const feed = read("background-music");
  const feedIds = new Set(feed.map((t) => t.id));
  const seen = new Set();
  const fresh = ["nhac-en-chill", "nhac-soi-dong", "nhacviet-tiktok", "rap-tiktok"]
    .flatMap(read)
    .filter((t) => !feedIds.has(t.id) && !seen.has(t.id) && seen.add(t.id))
    .slice(0, CLICKS);
  return { feed, fresh };
}

async function startServices(work) {
  const child = spawn(join(buildDir, "kavun-services"), [
    "--listen", "127.0.0.1:8787", "--database", join(work, "services.sqlite3"),
    "--media-dir", join(buildDir, "media"), "--media-base-url", `${SERVICES}/media`,
  ], { stdio: "ignore" });
  for (let i = 0; i < 300; i++) {
    try { await fetch(SERVICES + "/"); return child; } catch { await sleep(100); }
  }
  child.kill();
  throw new Error("kavun-services did not start");
}

// A private PulseAudio server with one null sink: every browser plays real sound into it.
async function startSoundServer(work) {
  const socket = join(work, "pulse.sock");
  const which = spawnSync("sh", ["-c", "command -v pulseaudio"], { encoding: "utf8" });
  if (which.status !== 0) return { env: {}, stop() {}, note: "no PulseAudio: each browser uses its own default output" };
  const runtime = join(work, "pulse-runtime");
  const env = { ...process.env, XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: runtime, HOME: work };
  const child = spawn("pulseaudio", [
    "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--system=no",
    "--log-target=stderr", "--log-level=error",
    "-L", `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    "-L", "module-null-sink sink_name=bench rate=48000",
    "-L", "module-always-sink",
  ], { env, stdio: ["ignore", "ignore", "pipe"] });
  let log = "";
  child.stderr.on("data", (chunk) => (log += chunk));
  for (let i = 0; i < 100; i++) {
    if (spawnSync("pactl", ["-s", `unix:${socket}`, "info"], { stdio: "ignore" }).status === 0) {
      return { env: { PULSE_SERVER: `unix:${socket}`, PULSE_SINK: "bench" }, stop: () => child.kill("SIGTERM"), note: "sound to a PulseAudio null sink" };
    }
    await sleep(100);
  }
  child.kill("SIGTERM");
  return { env: {}, stop() {}, note: `PulseAudio did not start (${log.trim().split("\n").pop() ?? ""}): each browser uses its own default output` };
}

async function answers(url) {
  try { await fetch(url); return true; } catch { return false; }
}

// ---- main ----

if (await answers(SERVICES + "/")) {
  console.log("skipped: port 8787 is taken (stop the running service to measure playback)");
  process.exit(0);
}
if (await answers("http://127.0.0.1:3001/")) {
  console.log("skipped: port 3001 is taken (close the running app to measure playback)");
  process.exit(0);
}
const work = mkdtempSync(join(tmpdir(), "kavun-player-bench-"));
const services = await startServices(work);
const sound = await startSoundServer(work);
console.log(`audio: ${sound.note}; window ${WINDOW.width}x${WINDOW.height}`);
const catalogue = loadCatalogue();
const results = [];
let failed = false;
const attempt = async (open, label) => {
  try {
    const browser = await open(join(work, label), sound);
    try {
      results.push([browser.name, await measure(browser, catalogue)]);
    } finally {
      await browser.close();
    }
  } catch (error) {
    failed = true;
    console.log(`${label}: ${String(error?.message ?? error).split("\n")[0]}`);
  }
  await sleep(1000);
};
try {
  if (BROWSERS.includes("program")) await attempt(openProgram, "program");
  const references = [["chromium", openChromium], ["minibrowser", openMiniBrowser]].filter(([key]) => BROWSERS.includes(key));
  if (references.length > 0) {
    const ui = await startStaticServer(outDir, 3001);
    try {
      for (const [key, open] of references) await attempt(open, key);
    } finally {
      await ui.close();
    }
  }
} finally {
  sound.stop();
  services.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}

const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : "n/a");
const mib = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} MiB` : "n/a");
const pct = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} %` : "n/a");
const median = (xs) => quantile(xs.filter(Number.isFinite), 0.5);
const growth = (f) => ((f.pssEnd - f.pss50) / f.pss50) * 100;
const rows = [
  [`click to sound, uncached (median of ${CLICKS})`, (f) => ms(median(f.clickUncached))],
  [`click to sound, cached (median of ${CLICKS})`, (f) => ms(median(f.clickCached))],
  ["  cached, clicked back to back", (f) => ms(median(f.clickCachedBackToBack))],
  ["ended to next sounding: p50", (f) => ms(quantile(f.gaps, 0.5))],
  ["ended to next sounding: p95", (f) => ms(quantile(f.gaps, 0.95))],
  ["ended to next sounding: max", (f) => ms(Math.max(...f.gaps))],
  ["  (track changes measured)", (f) => String(f.gaps.length)],
  ["total PSS once a track plays", (f) => mib(f.pssPlaying)],
  ["total PSS after 10 tracks", (f) => mib(f.pss10)],
  ["total PSS after 50 tracks", (f) => mib(f.pss50)],
  ["total PSS at the end", (f) => mib(f.pssEnd)],
  ["  growth from track 50 to the end", (f) => pct(growth(f))],
  ["  (tracks advanced)", (f) => String(f.advanced)],
  [`CPU while a track plays (${CPU_SECONDS} s, % of a core)`, (f) => pct(f.cpuPlaying?.total)],
  [`CPU while paused (${CPU_SECONDS / 2} s, % of a core)`, (f) => pct(f.cpuPaused?.total)],
  ["  (media errors seen)", (f) => String(f.errors.length)],
];
console.log(`${"".padEnd(44)}${results.map(([name]) => name.padEnd(28)).join("")}`);
for (const [label, show] of rows) console.log(`${label.padEnd(44)}${results.map(([, f]) => show(f).padEnd(28)).join("")}`);
for (const [name, f] of results) {
  const top = (cpu) => cpu?.parts.map(([process, value]) => `${process} ${value.toFixed(0)} %`).join(", ") || "-";
  console.log(`${name}: CPU playing by process: ${top(f.cpuPlaying)}; paused: ${top(f.cpuPaused)}`);
  if (f.processes) console.log(`${name}: processes: ${f.processes}`);
  if (f.pssParts50 && f.pssPartsEnd) {
    const parts = [...f.pssPartsEnd].sort((a, b) => b[1] - a[1]);
    console.log(`${name}: PSS by process, track 50 -> end: ${parts.map(([process, end]) => `${process} ${mib(f.pssParts50.get(process))} -> ${mib(end)}`).join(", ")}`);
  }
  if (f.errors.length) console.log(`${name}: media errors ${f.errors.slice(0, 10).join(", ")}`);
}

// The goals, each beside the figure of the same run's reference.
const ours = results.find(([name]) => name.startsWith("kavun"))?.[1];
const chromiumRun = results.find(([name]) => name.startsWith("Chromium"))?.[1];
const miniRun = results.find(([name]) => name.startsWith("MiniBrowser"))?.[1];
if (ours) {
  const ratio = (a, b) => (Number.isFinite(a / b) ? `${(a / b).toFixed(2)}x` : "n/a");
  const gapMax = (f) => (f ? Math.max(...f.gaps) : NaN);
  const goals = [
    ["track change p95 <= 50 ms", ms(quantile(ours.gaps, 0.95)), `Chromium ${ms(quantile(chromiumRun?.gaps ?? [], 0.95))}, MiniBrowser ${ms(quantile(miniRun?.gaps ?? [], 0.95))}`],
    ["track change max <= 100 ms", ms(gapMax(ours)), `Chromium ${ms(gapMax(chromiumRun))}, MiniBrowser ${ms(gapMax(miniRun))}`],
    ["click to sound, cached <= 60 ms", ms(median(ours.clickCached)), `Chromium ${ms(median(chromiumRun?.clickCached ?? []))}`],
    ["click to sound, uncached <= 1.2x Chromium", `${ms(median(ours.clickUncached))} = ${ratio(median(ours.clickUncached), median(chromiumRun?.clickUncached ?? []))}`, `Chromium ${ms(median(chromiumRun?.clickUncached ?? []))}`],
    ["PSS growth, track 50 to the end <= 5 %", pct(growth(ours)), `Chromium ${pct(chromiumRun ? growth(chromiumRun) : NaN)}`],
    ["PSS while playing <= 0.7x Chromium", `${mib(ours.pssPlaying)} = ${ratio(ours.pssPlaying, chromiumRun?.pssPlaying)}`, `Chromium ${mib(chromiumRun?.pssPlaying)}`],
    ["CPU while playing <= 1.0x Chromium", `${pct(ours.cpuPlaying?.total)} = ${ratio(ours.cpuPlaying?.total, chromiumRun?.cpuPlaying?.total)}`, `Chromium ${pct(chromiumRun?.cpuPlaying?.total)}`],
    ["CPU while paused near 0", pct(ours.cpuPaused?.total), `Chromium ${pct(chromiumRun?.cpuPaused?.total)}`],
  ];
  console.log("goal".padEnd(44) + "ours".padEnd(22) + "reference (same run)");
  for (const [goal, mine, reference] of goals) console.log(`${goal.padEnd(44)}${mine.padEnd(22)}${reference}`);
}
process.exit(failed ? 1 : 0);
