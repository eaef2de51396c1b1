// Playback figures of the real program beside Chromium in app mode and WebKitGTK's MiniBrowser
// running the same UI against the same local stack (kavun-services with the demo media on
// 127.0.0.1:8787):
//   - click to sound: from onPlayTracks to the audio element's "playing", for tracks never
//     loaded and for the same tracks again (cached);
//   - the gap from "ended" to the next "playing" while the feed advances on its own;
//   - total PSS of the program and its helper processes once a track plays, after 10 and after
//     N tracks, each track advanced by seeking to its last second; the program's PSS over each
//     reference's is printed with the goal it is held to.
// Prints figures; asserts nothing.
//
//   node scripts/bench/player-bench.mjs <build-folder> <ui-out-folder>
// BENCH_PLAYER_TRACKS (default 200) sets N; BENCH_PLAYER_MINUTES (default 8) bounds each run.
import { spawn } from "node:child_process";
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
const CLICKS = 5;
const SERVICES = "http://127.0.0.1:8787";

// ---- page scripts: async function bodies over `args`, run the same way in both browsers ----

const INSTALL_PROBES = `
  const bench = (window.__bench = { gaps: [], endedAt: null, errors: [] });
  const isAudio = (e) => e.target instanceof HTMLAudioElement && e.target.matches("audio[data-kavun-audio]");
  document.addEventListener("ended", (e) => { if (isAudio(e)) bench.endedAt = performance.now(); }, true);
  document.addEventListener("playing", (e) => {
    if (!isAudio(e) || bench.endedAt === null) return;
    bench.gaps.push(performance.now() - bench.endedAt);
    bench.endedAt = null;
  }, true);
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
  audio().currentTime = audio().duration - 1;
  return await until(() => store.get().activeIndex !== index && audio().src !== src && plays());`;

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

function pssMiB(pids) {
  let kib = 0;
  for (const pid of pids) {
    try {
      kib += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
    } catch {
      // ended meanwhile
    }
  }
  return kib / 1024;
}

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// A WebKitGTK browser through WebKitWebDriver (the program, or MiniBrowser sent to `url`); its
// processes are the driver's descendants.
async function openThroughDriver(name, binary, args, home, url) {
  const port = await freePort();
  const env = {
    ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state"),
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
  if (url) await webdriver(port, "POST", `/session/${sessionId}/url`, { url });
  return {
    name,
    async run(body, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        const args = Array.prototype.slice.call(arguments, 0, -1);
        (async () => { ${body} })().then(done, (e) => done({ benchError: String(e) }));`;
      return webdriver(port, "POST", `/session/${sessionId}/execute/async`, { script, args });
    },
    pss: () => pssMiB(descendants(driver.pid)),
    async close() {
      await webdriver(port, "DELETE", `/session/${sessionId}`).catch(() => {});
      try { process.kill(-driver.pid, "SIGTERM"); } catch { /* gone */ }
    },
  };
}

const openProgram = (home) =>
  openThroughDriver("kavun-music (WebKitGTK)", join(buildDir, "kavun-music"), ["--automation"], home);
const openMiniBrowser = (home) =>
  openThroughDriver("MiniBrowser (reference)", MINIBROWSER, ["--automation", "--autoplay-policy=allow"], home,
    "http://localhost:3001/");

// Chromium in app mode on the same UI served at http://localhost:3001; its processes are the
// browser process (found by its profile folder) and that one's descendants.
async function openChromium(profile) {
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
      "--app=http://localhost:3001/",
    ],
  });
  let page = context.pages().find((p) => p.url().startsWith("http://localhost:3001"));
  if (!page) {
    page = context.pages()[0] ?? (await context.newPage());
    await page.goto("http://localhost:3001/");
  }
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
  return {
    name: "Chromium --app (reference)",
    run: (body, ...args) => page.evaluate(`(async (args) => { ${body} })(${JSON.stringify(args)})`),
    pss: () => (browserPid ? pssMiB([Number(browserPid), ...descendants(Number(browserPid))]) : NaN),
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
  const figures = { clickUncached: [], clickCached: [], gaps: [], pssPlaying: NaN, pss10: NaN, pssEnd: NaN, advanced: 0, errors: [] };
  // The first script may meet the page between documents: ask again.
  let ready = false;
  for (let i = 0; i < 5 && !ready; i++) ready = (await browser.run(PLAYER_READY).catch(() => false)) === true;
  if (!ready) throw new Error(`${browser.name}: the player did not start`);
  await sleep(1000);
  figures.pssPlaying = browser.pss();
  await browser.run(INSTALL_PROBES);
  for (const track of catalogue.fresh) figures.clickUncached.push(await browser.run(CLICK_TO_SOUND, [track]));
  for (const track of catalogue.fresh) figures.clickCached.push(await browser.run(CLICK_TO_SOUND, [track]));

  await browser.run(`window.__bench.gaps.length = 0; window.__kavunPlayer.actions.onPlayTracks(args[0], 0); return true;`, catalogue.feed);
  const started = Date.now();
  while (figures.advanced < TRACKS && Date.now() - started < RUN_LIMIT_MS) {
    if ((await browser.run(ADVANCE_BY_SEEKING)) !== true) break;
    figures.advanced++;
    if (figures.advanced === 10) {
      await sleep(1000);
      figures.pss10 = browser.pss();
    }
  }
  await sleep(1000);
  figures.pssEnd = browser.pss();
  const probes = await browser.run("return { gaps: window.__bench.gaps, errors: window.__bench.errors };");
  figures.gaps = probes.gaps.slice(0, 50);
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
const catalogue = loadCatalogue();
const results = [];
try {
  const program = await openProgram(join(work, "home"));
  try { results.push([program.name, await measure(program, catalogue)]); } finally { await program.close(); }
  await sleep(1000);
  const ui = await startStaticServer(outDir, 3001);
  try {
    for (const open of [openChromium, openMiniBrowser]) {
      const reference = await open(join(work, `${open.name}-profile`));
      try { results.push([reference.name, await measure(reference, catalogue)]); } finally { await reference.close(); }
      await sleep(1000);
    }
  } finally {
    await ui.close();
  }
} finally {
  services.kill("SIGTERM");
  rmSync(work, { recursive: true, force: true });
}

const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : "n/a");
const mib = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} MiB` : "n/a");
const rows = [
  [`click to sound, uncached (median of ${CLICKS})`, (f) => ms(quantile(f.clickUncached.filter(Number.isFinite), 0.5))],
  [`click to sound, cached (median of ${CLICKS})`, (f) => ms(quantile(f.clickCached.filter(Number.isFinite), 0.5))],
  ["ended to next playing: p50", (f) => ms(quantile(f.gaps, 0.5))],
  ["ended to next playing: p95", (f) => ms(quantile(f.gaps, 0.95))],
  ["ended to next playing: max", (f) => ms(Math.max(...f.gaps))],
  ["  (track changes measured)", (f) => String(f.gaps.length)],
  ["total PSS once a track plays", (f) => mib(f.pssPlaying)],
  ["total PSS after 10 tracks", (f) => mib(f.pss10)],
  ["total PSS at the end", (f) => mib(f.pssEnd)],
  ["  (tracks advanced)", (f) => String(f.advanced)],
  ["  (media errors seen)", (f) => String(f.errors.length)],
];
console.log(`${"".padEnd(44)}${results.map(([name]) => name.padEnd(28)).join("")}`);
for (const [label, show] of rows) console.log(`${label.padEnd(44)}${results.map(([, f]) => show(f).padEnd(28)).join("")}`);
// The memory goals: the program against each reference, once a track plays.
const ours = results[0]?.[1];
for (const [name, f] of results.slice(1)) {
  const goal = name.startsWith("Chromium") ? "<= 0.6" : "<= 0.8";
  for (const [label, key] of [["once a track plays", "pssPlaying"], ["after 10 tracks", "pss10"]]) {
    const ratio = ours ? ours[key] / f[key] : NaN;
    console.log(`PSS ${label}: ours ${mib(ours?.[key])} / ${name} ${mib(f[key])} = ratio ${Number.isFinite(ratio) ? ratio.toFixed(2) : "n/a"}  (goal ${goal})`);
  }
}
for (const [name, f] of results) {
  if (f.errors.length) console.log(`${name}: media errors ${f.errors.slice(0, 10).join(", ")}`);
}
process.exit(0);
