import { describe, expect, it } from "vitest";
import { isTouchDevice } from "../../shell/routes/device";
import { accountLabel, badgeLetter } from "../../shell/titlebar/accountBadge";
import { startsWindowDrag } from "../../shared/dragTarget";
import { stateFromCheck } from "../../shell/titlebar/updateState";
import { nextAccent } from "../../shell/titlebar/accentChoice";

describe("touch decision", () => {
  it.each([
    [0, "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", false],
    [2, "Mozilla/5.0 (X11; Linux x86_64)", true],
    [1, "Mozilla/5.0 (X11; Linux x86_64)", false],
    [0, "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", true],
    [0, "mozilla/5.0 (linux; android 14)", true],
    [0, "Opera Mini/36", true],
  ])("touch points %i, agent %s → %s", (points, agent, expected) => expect(isTouchDevice(points, agent)).toBe(expected));
});

describe("account badge", () => {
  it.each([
    [{ displayName: "an", email: "z@x" }, "A", "an"],
    [{ displayName: "", email: "zoe@x" }, "Z", "zoe@x"],
    [{ displayName: null, email: null }, "U", ""],
    [{}, "U", ""],
    [{ displayName: "Đức" }, "Đ", "Đức"],
  ])("%j → %s", (user, letter, label) => {
    expect(badgeLetter(user)).toBe(letter);
    expect(accountLabel(user)).toBe(label);
  });
});

describe("window drag from the title bar", () => {
  function inside(tag: string): Element {
    const outer = document.createElement(tag);
    const inner = document.createElement("span");
    outer.appendChild(inner);
    return inner;
  }

  it.each([
    ["the bar itself", 0, document.createElement("header"), true],
    ["a secondary button press", 2, document.createElement("header"), false],
    ["a button", 0, inside("button"), false],
    ["a link", 0, inside("a"), false],
    ["an input", 0, document.createElement("input"), false],
    ["a select", 0, inside("select"), false],
  ])("press on %s → %s", (_name, button, target, expected) => expect(startsWindowDrag(button, target)).toBe(expected));
});

describe("update check answers", () => {
  it.each([
    [{ available: true, version: "1.0.4", currentVersion: "1.0.3", body: null }, "available", "1.0.4"],
    [{ available: true, version: "" }, "upToDate", ""],
    [{ available: false }, "upToDate", ""],
    [null, "upToDate", ""],
    ["text", "upToDate", ""],
    [{ available: true, version: "1.0.4", packageManaged: true }, "viaPackageManager", "1.0.4"],
    [{ available: true, version: "1.0.4", packageManaged: false }, "available", "1.0.4"],
    [{ available: true, version: "1.0.4", packageManaged: "yes" }, "available", "1.0.4"],
    [{ available: false, version: "1.0.4", packageManaged: true }, "upToDate", ""],
  ])("%j → %s", (answer, status, version) => {
    expect(stateFromCheck(answer)).toEqual({ status, version, installing: false });
  });
});

describe("swatch clicks", () => {
  it.each([
    [null, 3, 3],
    [3, 3, null],
    [3, 4, 4],
  ])("current %s, clicked %i → %s", (current, clicked, expected) => expect(nextAccent(current, clicked)).toBe(expected));
});
