// Side-by-side figures for the desktop host and a reference made of Debian's WebKitGTK
// MiniBrowser with nginx serving the same built UI. Prints figures; asserts nothing. Ends
// non-zero when a comparison cannot be made (the port taken, a server not answering).
//
//   node scripts/bench/host-bench.mjs <kavun-music> <ui-out-folder>
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, readdirSync, statSync, rmSync, openSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { freePort, sleep, webdriver } from "./webdriverClient.mjs";

const [program, outDir] = process.argv.slice(2).map((p) => resolve(p));
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const RUNS = Number(process.env.BENCH_RUNS ?? 3);


// Starts a browser through WebKitWebDriver; answers the session, the driver process and the
// milliseconds from the session request until the page has rendered, with the page's own
// milestones on the same clock (navigation start, DOMContentLoaded, first contentful paint).
// Both browsers get their address at launch: our program loads its own as it creates its
// window; the reference gets `url` on its command line, so it too loads while the session is
// set up, not after.
async function loadThroughDriver(binary, args, url, env) {
  const port = await freePort();
  const driver = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], { env, stdio: "ignore", detached: true });
  for (let i = 0; i < 200; i++) {
    try { await webdriver(port, "GET", "/status"); break; } catch { await sleep(50); }
  }
  const startedAt = Date.now();
  const started = performance.now();
  const session = await webdriver(port, "POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: url ? [...args, url] : args } } },
  });
  const id = session.sessionId;
  const sessionMs = performance.now() - started;
  if (url) await keepOnlyPageWindow(port, id, url);
  const ready = "return document.readyState === 'complete' && !!document.getElementById('root') && document.getElementById('root').children.length > 0;";
  for (;;) {
    const done = await webdriver(port, "POST", `/session/${id}/execute/sync`, { script: ready, args: [] }).catch(() => false);
    if (done === true) break;
    if (performance.now() - started > 60_000) {
      try { process.kill(-driver.pid, "SIGTERM"); } catch { /* gone */ }
      throw new Error(`${binary}: the page did not render within a minute`);
    }
    await sleep(10);
  }
  const ms = performance.now() - started;
  const marks = await webdriver(port, "POST", `/session/${id}/execute/sync`, { script: PAGE_MILESTONES, args: [] }).catch(() => ({}));
  const since = (epoch) => (Number.isFinite(epoch) ? epoch - startedAt : NaN);
  return {
    port, id, driver, ms,
    phases: { session: sessionMs, navigation: since(marks.navigation), contentLoaded: since(marks.contentLoaded), firstPaint: since(marks.firstPaint) },
  };
}

// MiniBrowser opens the address of its command line in a window of its own and gives the
// session a second, empty one: that one is closed (it would count in the memory rows) and the
// session moves to the page's window.
async function keepOnlyPageWindow(port, id, url) {
  const empty = await webdriver(port, "GET", `/session/${id}/window`);
  const handles = await webdriver(port, "GET", `/session/${id}/window/handles`);
  const page = handles.find((handle) => handle !== empty);
  if (!page) throw new Error(`the reference browser opened no window for ${url}`);
  await webdriver(port, "DELETE", `/session/${id}/window`);
  await webdriver(port, "POST", `/session/${id}/window`, { handle: page });
}

// The page's milestones as wall-clock times (ms since the epoch), comparable with the bench's.
const PAGE_MILESTONES = `
  const origin = performance.timeOrigin;
  const nav = performance.getEntriesByType("navigation")[0];
  const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
  return {
    navigation: origin,
    contentLoaded: nav ? origin + nav.domContentLoadedEventEnd : null,
    firstPaint: paint ? origin + paint.startTime : null,
  };`;

function descendants(pid) {
  const children = readdirSync("/proc").filter((d) => /^\d+$/.test(d)).filter((d) => {
    try { return readFileSync(`/proc/${d}/stat`, "utf8").split(") ")[1].split(" ")[1] === String(pid); } catch { return false; }
  }).map(Number);
  return children.flatMap((c) => [c, ...descendants(c)]);
}

function memoryOf(pids) {
  let rss = 0, pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
    } catch { /* ended */ }
  }
  return { rss: rss / 1024, pss: pss / 1024 };
}

async function stop(run) {
  await webdriver(run.port, "DELETE", `/session/${run.id}`).catch(() => {});
  try { process.kill(-run.driver.pid, "SIGTERM"); } catch { /* gone */ }
  await sleep(500);
}

function startNginx(port) {
  const prefix = mkdtempSync(join(tmpdir(), "kavun-nginx-"));
  const conf = join(prefix, "nginx.conf");
  writeFileSync(conf, `daemon off; worker_processes 1; pid ${prefix}/nginx.pid; error_log ${prefix}/error.log;
events { worker_connections 256; }
http { include /etc/nginx/mime.types; access_log off;
  server { listen 127.0.0.1:${port}; root ${outDir};
    location / { add_header Cache-Control no-cache; try_files $uri $uri.html $uri/index.html /index.html; } } }`);
  // Its start-up complaints go to stderr before error_log is open: both are shown.
  const child = spawn("nginx", ["-c", conf, "-p", prefix], { stdio: ["ignore", "ignore", openSync(join(prefix, "stderr.log"), "w")] });
  return { child, prefix };
}

// One wrk run. Its figures count only when every answer was a 2xx: the same request is first
// sent once with curl (wrk lets 3xx pass), then wrk's own count of other answers and of socket
// errors must be empty; otherwise `failed` says why and the run has no figures.
function wrk(url, headers = []) {
  const status = execFileSync("curl", ["-s", "-o", "/dev/null", "-w", "%{http_code}", ...headers.flatMap((h) => ["-H", h]), url], { encoding: "utf8" });
  if (!/^2\d\d$/.test(status)) return { failed: `${url} answers ${status} to a single request` };
  const args = ["-t2", "-c16", "-d5s", "--latency", ...headers.flatMap((h) => ["-H", h]), url];
  const text = execFileSync("wrk", args, { encoding: "utf8" });
  const problems = [/Non-2xx or 3xx responses:\s+\d+/.exec(text)?.[0], /Socket errors:.*/.exec(text)?.[0]].filter(Boolean);
  if (problems.length) return { failed: `${url}: ${problems.join("; ")}` };
  const rps = Number(/Requests\/sec:\s+([\d.]+)/.exec(text)[1]);
  const unit = (v, u) => Number(v) * ({ us: 0.001, ms: 1, s: 1000 }[u]);
  const p = (q) => { const m = new RegExp(`${q}%\\s+([\\d.]+)(us|ms|s)`).exec(text); return m ? unit(m[1], m[2]) : NaN; };
  return { rps, p50: p(50), p99: p(99) };
}

const median = (xs) => { const v = xs.filter(Number.isFinite).sort((a, b) => a - b); return v.length ? v[Math.floor(v.length / 2)] : NaN; };
const fixed = (v) => (Number.isFinite(v) ? v.toFixed(1) : "n/a");
// One figure beside its reference, with the ratio and, when there is one, the goal it is held to.
const row = (name, ours, ref, unit, goal = "") =>
  console.log(`${name.padEnd(44)} ours ${fixed(ours).padStart(9)} ${unit.padEnd(5)} reference ${fixed(ref).padStart(9)} ${unit.padEnd(5)} ratio ${(ours / ref).toFixed(2).padStart(5)}${goal ? `  (goal ${goal})` : ""}`);

// The program serves on port 3001: another program there (a test run, say) would be measured
// in its place, so the bench cannot run.
async function portFree() {
  for (let i = 0; i < 120; i++) {
    try { await fetch("http://127.0.0.1:3001/"); } catch { return true; }
    await sleep(500);
  }
  return false;
}
if (!(await portFree())) {
  console.log("cannot run: port 3001 stays taken (stop whatever listens there to measure the host)");
  process.exit(1);
}

const home = mkdtempSync(join(tmpdir(), "kavun-bench-home-"));
const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_STATE_HOME: join(home, "state") };
const nginxPort = await freePort();
const nginx = startNginx(nginxPort);
process.on("exit", () => nginx.child.kill("SIGTERM"));
const nginxLog = () => ["stderr.log", "error.log"].map((name) => { try { return readFileSync(join(nginx.prefix, name), "utf8"); } catch { return ""; } })
  .join("").trim().split("\n").filter(Boolean).map((line) => `nginx: ${line}`).join("\n");
let nginxUp = false;
for (let i = 0; i < 50 && !nginxUp; i++) {
  await sleep(100);
  nginxUp = await fetch(`http://127.0.0.1:${nginxPort}/`).then(() => true, () => false);
}
if (!nginxUp) {
  console.log(`cannot run: nginx did not answer on port ${nginxPort}\n${nginxLog()}`);
  process.exit(1);
}

const oursRuns = [], refRuns = [];
for (let i = 0; i < RUNS; i++) {
  const ours = await loadThroughDriver(program, ["--automation"], null, env);
  oursRuns.push(ours);
  await sleep(1000);
  ours.memory = memoryOf(descendants(ours.driver.pid));
  await stop(ours);
  const ref = await loadThroughDriver(MINIBROWSER, ["--automation"], `http://127.0.0.1:${nginxPort}/`, env);
  refRuns.push(ref);
  await sleep(1000);
  ref.memory = memoryOf(descendants(ref.driver.pid));
  await stop(ref);
}
const phase = (runs, name) => median(runs.map((r) => (name === "loaded" ? r.ms : r.phases[name])));
const memory = (runs, kind) => median(runs.map((r) => r.memory[kind]));
console.log(`(median of ${RUNS} runs; reference = MiniBrowser + nginx on the same files, its address on its command line; times from the session request)`);
row("start-up: browser process up (session)", phase(oursRuns, "session"), phase(refRuns, "session"), "ms");
row("start-up: page navigation starts", phase(oursRuns, "navigation"), phase(refRuns, "navigation"), "ms");
row("start-up: DOMContentLoaded", phase(oursRuns, "contentLoaded"), phase(refRuns, "contentLoaded"), "ms");
row("start-up to first paint", phase(oursRuns, "firstPaint"), phase(refRuns, "firstPaint"), "ms", "<= 1.0");
row("start-up to first page loaded", phase(oursRuns, "loaded"), phase(refRuns, "loaded"), "ms");
row("memory once loaded: RSS", memory(oursRuns, "rss"), memory(refRuns, "rss"), "MiB");
row("memory once loaded: PSS", memory(oursRuns, "pss"), memory(refRuns, "pss"), "MiB");

// Throughput: the app's UI server against nginx, on the index page and the largest script.
const scripts = [];
const walk = (dir, rel = "") => readdirSync(dir).forEach((name) => {
  const full = join(dir, name);
  if (statSync(full).isDirectory()) walk(full, `${rel}/${name}`);
  else if (name.endsWith(".js")) scripts.push({ path: `${rel}/${name}`, size: statSync(full).size });
});
walk(outDir);
const largest = scripts.sort((a, b) => b.size - a.size)[0];
const app = spawn(program, [], { env, stdio: "ignore", detached: true });
for (let i = 0; i < 100; i++) {
  try { await fetch("http://127.0.0.1:3001/"); break; } catch { await sleep(100); }
}
// Each side gets the same request; "br" asks both for Brotli (nginx here has no Brotli and
// answers plain, as a static server does by default).
const cases = [
  ["index page", "/", [], { rps: "1.0", p99: "<= 2.0" }],
  [`largest script (${(largest.size / 1024).toFixed(0)} KiB)`, largest.path, [], { rps: "1.0", p99: "<= 1.0" }],
  [`largest script, Accept-Encoding: br`, largest.path, ["Accept-Encoding: gzip, deflate, br"], {}],
];
let unanswered = 0;
for (const [label, path, headers, goals] of cases) {
  const ours = wrk(`http://127.0.0.1:3001${path}`, headers);
  const ref = wrk(`http://127.0.0.1:${nginxPort}${path}`, headers);
  if (ours.failed || ref.failed) {
    unanswered += 1;
    console.log(`${label.padEnd(44)} no figures: ${[ours.failed, ref.failed].filter(Boolean).join("; ")}`);
    continue;
  }
  row(`${label}: requests/s`, ours.rps, ref.rps, "req/s", goals.rps ? `>= ${goals.rps}` : "");
  row(`${label}: p50 latency`, ours.p50, ref.p50, "ms");
  row(`${label}: p99 latency`, ours.p99, ref.p99, "ms", goals.p99 ?? "");
}
try { process.kill(-app.pid, "SIGTERM"); } catch { /* gone */ }

// Installed size: the program file with its embedded bundle, as built and stripped of symbols.
const stripped = join(home, "stripped");
execFileSync("strip", ["-o", stripped, program]);
const mb = (bytes) => bytes / 1e6;
console.log(`${"installed size (program + bundle)".padEnd(44)} built ${mb(statSync(program).size).toFixed(2)} MB, stripped ${mb(statSync(stripped).size).toFixed(2)} MB  (goal <= 3 MB)`);
nginx.child.kill("SIGTERM");
await sleep(300);
const nginxErrors = nginxLog();
if (nginxErrors) console.log(nginxErrors);
rmSync(nginx.prefix, { recursive: true, force: true });
rmSync(home, { recursive: true, force: true });
process.exit(unanswered ? 1 : 0);
