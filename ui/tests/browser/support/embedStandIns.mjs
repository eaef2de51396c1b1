// Local stand-ins for the video sites' embedded players. The machines that run the tests cannot
// reach YouTube, Facebook or TikTok, so Chromium is told to resolve the embed hosts to this
// HTTPS server (a throw-away self-signed certificate, accepted by the test browser), whose small
// player pages speak the same postMessage protocol as the real players. The page's own code
// runs unchanged against them.
//
// YouTube stand-in ("/embed/<id>"): the id names what the video does —
//   "end<N>-…"   plays and reports its end (state 0) after N seconds;
//   "err<N>-…"   reports the error code N when asked to play;
//   anything else plays until stopped.
// It answers "getVideoData" with an infoDelivery report and state changes 1 and 0.
// Facebook stand-in ("/plugins/video.php?href=…"): a video whose id is "end<N>…" posts the text
// "video ended" after N seconds. TikTok stand-in ("/embed/v2/<id>"): an inert page.
// Every stand-in page reports what it receives and does to "/__log"; the test reads `log`.
// "/tone.wav" is a ten-second tone (with CORS) for music slides.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

export const EMBED_HOSTS = [
  "www.youtube-nocookie.com",
  "www.youtube.com",
  "www.facebook.com",
  "www.tiktok.com",
  "i.ytimg.com",
  "media.kavun.test",
];
export const TONE_URL = "https://media.kavun.test/tone.wav";

function selfSignedCertificate() {
  const folder = mkdtempSync(join(tmpdir(), "kavun-embed-cert-"));
  try {
    execFileSync("openssl", [
      "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=kavun-embed-stand-in",
      "-keyout", join(folder, "key.pem"), "-out", join(folder, "cert.pem"),
      "-addext", "subjectAltName=" + EMBED_HOSTS.map((host) => "DNS:" + host).join(","),
    ], { stdio: "ignore" });
    return { key: readFileSync(join(folder, "key.pem")), cert: readFileSync(join(folder, "cert.pem")) };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** A mono 16-bit WAV of a 440 Hz tone. */
function toneWav(seconds = 10, rate = 8000) {
  const samples = seconds * rate;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * 440 * i) / rate) * 8000), i * 2);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

const REPORT = `
const report = (kind, data) => fetch("/__log", { method: "POST", body: JSON.stringify({ player: PLAYER, kind, data, video: videoId }) });
const post = (message) => parent.postMessage(typeof message === "string" ? message : JSON.stringify(message), "*");
const seconds = (id) => Number((/^end(\\d+)/.exec(id) || [0, 0])[1]);
`;

const YOUTUBE_PAGE = `<!DOCTYPE html><html><body style="margin:0;background:#200;color:#fff;font:14px sans-serif">
<p id="shown">YouTube stand-in</p><script>
const PLAYER = "youtube";
let videoId = decodeURIComponent(location.pathname.split("/").pop());
let state = -1, time = 0, clock = null;
${REPORT}
function start() {
  clearInterval(clock);
  time = 0;
  document.getElementById("shown").textContent = videoId;
  report("start");
  const error = /^err(\\d+)/.exec(videoId);
  if (error) { state = -1; post({ event: "onError", info: Number(error[1]) }); report("error", Number(error[1])); return; }
  state = 1;
  post({ event: "onStateChange", info: 1 });
  const length = seconds(videoId);
  clock = setInterval(() => {
    time += 0.25;
    if (length > 0 && time >= length) {
      clearInterval(clock);
      state = 0;
      post({ event: "onStateChange", info: 0 });
      report("ended");
    }
  }, 250);
}
addEventListener("message", (event) => {
  let message;
  try { message = JSON.parse(event.data); } catch { return; }
  if (message.event !== "command") { report("received", message); return; }
  if (message.func !== "getVideoData") report("received", message);
  switch (message.func) {
    case "playVideo": if (state !== 1 && state !== 0) start(); break;
    case "loadVideoById": videoId = String(message.args[0]); start(); break;
    case "stopVideo": clearInterval(clock); state = 5; break;
    case "getVideoData": post({ event: "infoDelivery", info: { currentTime: time, playerState: state, videoData: { video_id: videoId } } }); break;
  }
});
</script></body></html>`;

const FACEBOOK_PAGE = `<!DOCTYPE html><html><body style="margin:0;background:#002;color:#fff;font:14px sans-serif">
<p>Facebook stand-in</p><script>
const PLAYER = "facebook";
const href = new URLSearchParams(location.search).get("href") || "";
const videoId = decodeURIComponent(href.split(/[=/]/).pop());
${REPORT}
report("start", location.search);
const length = seconds(videoId);
if (length > 0) setTimeout(() => { post("video ended"); report("ended"); }, length * 1000);
</script></body></html>`;

const TIKTOK_PAGE = `<!DOCTYPE html><html><body style="margin:0;background:#020;color:#fff;font:14px sans-serif">
<p>TikTok stand-in</p><script>
const PLAYER = "tiktok";
const videoId = decodeURIComponent(location.pathname.split("/").pop());
${REPORT}
report("start");
</script></body></html>`;

// A 1×1 grey PNG for thumbnails.
const PIXEL = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABc3UBGAAAAABJRU5ErkJggg==", "base64");

/** Starts the stand-in server; `hostRules` is the Chromium flag value that routes the hosts to it. */
export async function startEmbedStandIns() {
  const requests = [];
  const log = [];
  const tone = toneWav();
  const server = createServer(selfSignedCertificate(), (req, res) => {
    const url = new URL(req.url ?? "/", "https://" + (req.headers.host ?? "stand-in"));
    const send = (status, type, body, headers = {}) => {
      res.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store", ...headers });
      res.end(body);
    };
    if (req.method === "POST" && url.pathname === "/__log") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        try {
          log.push(JSON.parse(body));
        } catch {
          // not a report
        }
        send(204, "text/plain", "");
      });
      return;
    }
    requests.push({ host: url.hostname, path: url.pathname, query: url.search });
    if (url.pathname.startsWith("/embed/v2/")) return send(200, "text/html; charset=utf-8", TIKTOK_PAGE);
    if (url.pathname.startsWith("/embed/")) return send(200, "text/html; charset=utf-8", YOUTUBE_PAGE);
    if (url.pathname === "/plugins/video.php") return send(200, "text/html; charset=utf-8", FACEBOOK_PAGE);
    if (url.pathname.startsWith("/vi/")) return send(200, "image/png", PIXEL);
    if (url.pathname === "/tone.wav") {
      return send(200, "audio/wav", tone, { "Access-Control-Allow-Origin": "*", "Content-Length": String(tone.length) });
    }
    send(404, "text/plain", "not found");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    hostRules: EMBED_HOSTS.map((host) => `MAP ${host} 127.0.0.1:${port}`).join(", "),
    requests,
    log,
    /** Reports of one player, optionally of one kind. */
    reports: (player, kind) => log.filter((entry) => entry.player === player && (kind === undefined || entry.kind === kind)),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/** Chromium flags that route the embed hosts to the stand-ins and let pages start sound. */
export function standInFlags(standIns) {
  return [`--host-resolver-rules=${standIns.hostRules}`, "--ignore-certificate-errors", "--autoplay-policy=no-user-gesture-required"];
}
