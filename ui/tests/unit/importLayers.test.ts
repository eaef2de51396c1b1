import path from "node:path";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import { layerViolation } from "../../eslint/importLayers.js";

const uiRoot = path.resolve(__dirname, "../..");

describe("one-way imports between the UI's folders", () => {
  it.each([
    ["player", "shared", true],
    ["library", "api", true],
    ["api", "auth", true],
    ["shell", "player", true],
    ["player", "player", true],
    ["auth", "api", false],
    ["shared", "auth", false],
    ["library", "player", false],
    ["player", "shell", false],
    [null, "shell", true],
  ] as const)("%s importing %s allowed: %s", (from, to, allowed) => {
    expect(layerViolation(from, to) === null).toBe(allowed);
  });

  it("fails the lint of a file that imports against the direction", async () => {
    const eslint = new ESLint({ cwd: uiRoot });
    const lint = (file: string, text: string) => eslint.lintText(text, { filePath: path.join(uiRoot, file) });
    const [wrong] = await lint("shared/probe.ts", 'import { x } from "../player/probe";\nexport const y = x;\n');
    expect(wrong.messages.map((m) => m.ruleId)).toContain("kavun/import-layers");
    const [right] = await lint("player/probe.ts", 'import { x } from "../shared/probe";\nexport const y = x;\n');
    expect(right.messages.filter((m) => m.ruleId === "kavun/import-layers")).toEqual([]);
    // A whole ESLint run with the type-aware set-up: seconds on a loaded machine.
  }, 60_000);
});
