#!/usr/bin/env node
// Generates the demo catalogue.
//
//   node scripts/catalogue/generate.mjs data  [--media-base URL] [--out ui/data]
//       writes the five music collection files and the six channel video files
//   node scripts/catalogue/generate.mjs check [--out ui/data]
//       fails when the files in --out differ from what `data` writes for the default base
//   node scripts/catalogue/generate.mjs media [--dir build/media]
//       renders the audio (sox, MP3), covers (ImageMagick) and videos (ffmpeg) the files name;
//       skipped when the folder already holds the output of this generator version; other
//       content of the folder (uploads) is kept
//
// The media base (default http://127.0.0.1:8787/media, the local service's media address) may
// also come from KAVUN_MEDIA_BASE.
import { createHash } from "node:crypto";
import { execFile } from "node:child_process";
import { existsSync, linkSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { DEFAULT_MEDIA_BASE, buildPlan, random } from "./plan.mjs";
import { SAMPLE_RATE, renderPiece, wavBytes } from "./synth.mjs";

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../..");

function option(args, name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

function fileTexts(plan) {
  const texts = {};
  for (const [folder, files] of Object.entries(plan.files)) {
    for (const [slug, file] of Object.entries(files)) texts[`${folder}/${slug}.json`] = JSON.stringify(file, null, 2) + "\n";
  }
  return texts;
}

function writeData(out, mediaBase) {
  for (const [path, text] of Object.entries(fileTexts(buildPlan(mediaBase)))) {
    mkdirSync(dirname(join(out, path)), { recursive: true });
    writeFileSync(join(out, path), text);
  }
  console.log(`catalogue files written to ${out} (media base ${mediaBase})`);
}

function checkData(out) {
  const stale = [];
  for (const [path, text] of Object.entries(fileTexts(buildPlan(DEFAULT_MEDIA_BASE)))) {
    const file = join(out, path);
    if (!existsSync(file) || readFileSync(file, "utf8") !== text) stale.push(path);
  }
  if (stale.length) {
    console.error(`catalogue files out of date: ${stale.join(", ")}\nrun: node scripts/catalogue/generate.mjs data`);
    process.exit(1);
  }
  console.log("catalogue files match the generator");
}

/** Runs jobs with at most `width` at once (the machine may have only two cores). */
async function inParallel(jobs, width) {
  let next = 0;
  const workers = Array.from({ length: width }, async () => {
    while (next < jobs.length) await jobs[next++]();
  });
  await Promise.all(workers);
}

function coverArgs(cover, file) {
  const rand = random(cover.seed);
  const hue = () => Math.floor(rand() * 360);
  const colour = (h, s, l) => `hsl(${h},${s}%,${l}%)`;
  const h1 = hue();
  const h2 = (h1 + 40 + Math.floor(rand() * 80)) % 360;
  const args = ["-size", `${cover.width}x${cover.height}`, `gradient:${colour(h1, 60, 45)}-${colour(h2, 70, 18)}`];
  // A few soft discs over the gradient; no text, so no font is needed.
  for (let i = 0; i < 4; i++) {
    const x = Math.floor(rand() * cover.width);
    const y = Math.floor(rand() * cover.height);
    const r = Math.floor(cover.width * (0.12 + rand() * 0.25));
    args.push("-fill", `${colour(hue(), 70, 70)}`, "-draw", `fill-opacity 0.25 circle ${x},${y} ${x + r},${y}`);
  }
  return [...args, "-strip", "-quality", "82", `jpeg:${file}`];
}

function sourceStamp() {
  const hash = createHash("sha256");
  for (const name of ["plan.mjs", "synth.mjs", "generate.mjs"]) hash.update(readFileSync(join(here, name)));
  return hash.digest("hex");
}

async function writeMedia(dir) {
  const stamp = sourceStamp();
  const stampFile = join(dir, ".generator-stamp");
  if (existsSync(stampFile) && readFileSync(stampFile, "utf8") === stamp) {
    console.log(`demo media up to date in ${dir}`);
    return;
  }
  const started = Date.now();
  const plan = buildPlan();
  const partial = `${dir}.partial`;
  rmSync(partial, { recursive: true, force: true });
  const work = join(partial, ".work");
  mkdirSync(work, { recursive: true });
  const place = (path) => {
    const file = join(partial, path);
    mkdirSync(dirname(file), { recursive: true });
    return file;
  };

  const wav = (piece) => join(work, `${piece.key}.wav`);
  const mp3 = (piece) => join(work, `${piece.key}.mp3`);
  for (const piece of plan.pieces) writeFileSync(wav(piece), wavBytes(renderPiece(piece)));

  const encoded = [...new Map(plan.links.map((link) => [link.piece.key, link.piece])).values()];
  const jobs = encoded.map((piece) => () =>
    run("sox", ["-R", wav(piece), "-C", "64", mp3(piece), "channels", "2", "reverb", "35", "50", "70", "fade", "t", "1", "-0", "3", "gain", "-n", "-1"]),
  );
  for (const cover of plan.covers) jobs.push(() => run("convert", coverArgs(cover, place(cover.path))));
  await inParallel(jobs, 2);

  for (const link of plan.links) linkSync(mp3(link.piece), place(link.path));
  const videoJobs = plan.videos.map((video) => () =>
    run("ffmpeg", [
      "-nostdin", "-v", "error", "-y", "-loop", "1", "-framerate", "10", "-i", join(partial, video.poster),
      "-i", wav(video.piece), "-filter_complex",
      "[1:a]showwaves=s=360x120:mode=cline:rate=10:colors=white@0.7[w];[0:v][w]overlay=0:440,format=yuv420p[v]",
      "-map", "[v]", "-map", "1:a", "-t", "8", "-threads", "1", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "32",
      "-c:a", "aac", "-b:a", "64k", "-ar", String(SAMPLE_RATE * 2), "-movflags", "+faststart",
      "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
      place(video.path),
    ]),
  );
  await inParallel(videoJobs, 2);

  rmSync(join(partial, "posters"), { recursive: true, force: true });
  // The MP3 files stay in .work: the published names are hard links to them.
  for (const piece of plan.pieces) rmSync(wav(piece));
  // Swap the generated folders in one by one; anything else in the folder (the service's
  // uploads) stays. The stamp goes last, so an interrupted swap is redone next time.
  mkdirSync(dir, { recursive: true });
  rmSync(stampFile, { force: true });
  for (const name of readdirSync(partial)) {
    rmSync(join(dir, name), { recursive: true, force: true });
    renameSync(join(partial, name), join(dir, name));
  }
  rmSync(partial, { recursive: true, force: true });
  writeFileSync(stampFile, stamp);
  console.log(`demo media generated in ${dir} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
}

const [command, ...args] = process.argv.slice(2);
const mediaBase = option(args, "--media-base", process.env.KAVUN_MEDIA_BASE || DEFAULT_MEDIA_BASE);
if (command === "data") writeData(resolve(option(args, "--out", join(repo, "ui/data"))), mediaBase);
else if (command === "check") checkData(resolve(option(args, "--out", join(repo, "ui/data"))));
else if (command === "media") await writeMedia(resolve(option(args, "--dir", join(repo, "build/media"))));
else {
  console.error("usage: generate.mjs data|check|media [--media-base URL] [--out DIR] [--dir DIR]");
  process.exit(2);
}
