#!/usr/bin/env node
// Refuses release settings of the web UI that belong to the local profile: the Firebase Auth
// emulator (whoever listens on its port would receive the Google tokens of a sign-in) or a demo
// project. Reads the settings the way a release build does (`vite build --mode production`: the
// ui/.env.production* files, overridden by VITE_* variables of the environment); with --out DIR,
// also looks for the local profile's values in a finished build.
//   node scripts/check-release-settings.mjs [--out out]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = resolve(fileURLToPath(new URL(".", import.meta.url)), "..");
const uiDir = join(root, "ui");

const EMULATOR_ADDRESS = /(?:127\.0\.0\.1|localhost|\[::1\]|0\.0\.0\.0):9099\b/;
const DEMO_PROJECT = /(?:^|[^a-z0-9-])demo-[a-z0-9-]*/i;
const REQUIRED = [
  "VITE_FIREBASE_API_KEY",
  "VITE_FIREBASE_AUTH_DOMAIN",
  "VITE_FIREBASE_PROJECT_ID",
  "VITE_FIREBASE_APP_ID",
];

/** What is wrong with `env` (name → value) as release settings; empty when nothing is. */
export function releaseSettingProblems(env) {
  const problems = [];
  if ((env.VITE_FIREBASE_AUTH_EMULATOR_URL ?? "") !== "") {
    problems.push(`VITE_FIREBASE_AUTH_EMULATOR_URL is set (${env.VITE_FIREBASE_AUTH_EMULATOR_URL}): a release signs in with the real service`);
  }
  for (const name of REQUIRED) {
    if ((env[name] ?? "") === "") problems.push(`${name} is not set`);
  }
  for (const [name, value] of Object.entries(env)) {
    if (!name.startsWith("VITE_")) continue;
    if (EMULATOR_ADDRESS.test(value)) problems.push(`${name} holds the Auth emulator's address (${value})`);
    if (name.startsWith("VITE_FIREBASE_") && DEMO_PROJECT.test(value)) {
      problems.push(`${name} names a demo project (${value})`);
    }
  }
  return problems;
}

function filesUnder(folder) {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

/** Files of a built UI that still carry the local profile's sign-in values. */
export function localValuesInBuild(outDir) {
  return filesUnder(outDir).filter((file) => {
    const text = readFileSync(file, "latin1");
    return EMULATOR_ADDRESS.test(text) || text.includes("demo-kavun");
  });
}

async function releaseEnvironment() {
  const vitePath = createRequire(join(uiDir, "package.json")).resolve("vite");
  const { loadEnv } = await import(pathToFileURL(vitePath).href);
  return loadEnv("production", uiDir, "VITE_");
}

async function main(args) {
  const outIndex = args.indexOf("--out");
  if (outIndex >= 0) {
    const found = localValuesInBuild(resolve(args[outIndex + 1]));
    if (found.length > 0) {
      console.error(`release build refused: the local profile's sign-in settings are in ${found.join(", ")}`);
      return 1;
    }
    return 0;
  }
  const problems = releaseSettingProblems(await releaseEnvironment());
  if (problems.length > 0) {
    console.error("release build refused: the UI's release settings are not production settings:");
    for (const problem of problems) console.error(`  - ${problem}`);
    console.error("Put the production settings in ui/.env.production.local or VITE_* variables (see README.md).");
    return 1;
  }
  return 0;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  process.exit(await main(process.argv.slice(2)));
}
