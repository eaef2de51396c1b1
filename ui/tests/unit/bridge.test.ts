import { afterEach, describe, expect, it } from "vitest";
import { HOST_EVENT, convertFileSrc, invoke, isDesktopHost, listen, unwrapEnvelope } from "../../shared/host/bridge";
import { installFakeHost } from "../support/fakeHost";

let host: ReturnType<typeof installFakeHost> | undefined;
afterEach(() => host?.remove());

describe("invoke", () => {
  it("sends the command with its arguments and resolves with the result", async () => {
    host = installFakeHost();
    host.answer("get_app_build_info", async () => ({ build: "40", version: "1.0.3" }));
    expect(await invoke("get_app_build_info")).toEqual({ build: "40", version: "1.0.3" });
    await invoke("get_app_build_info", { a: 1 });
    expect(host.calls).toEqual([
      { cmd: "get_app_build_info", args: {} },
      { cmd: "get_app_build_info", args: { a: 1 } },
    ]);
  });

  it("rejects with the host's error text as a plain string", async () => {
    host = installFakeHost();
    await expect(invoke("nope")).rejects.toBe("Command nope not found");
  });

  it("rejects outside the desktop host", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke("x")).rejects.toBe("Command x not available outside the desktop host");
  });

  it.each([
    ['{"ok":null}', null, undefined],
    ['{"ok":[1,2]}', [1, 2], undefined],
    ['{"error":"Not a directory"}', undefined, "Not a directory"],
    ["not json", undefined, "Invalid reply from host: not json"],
    ["[]", undefined, "Invalid reply from host: []"],
  ])("envelope %s", (envelope, result, error) => {
    if (error === undefined) expect(unwrapEnvelope(envelope)).toEqual(result);
    else expect(() => unwrapEnvelope(envelope)).toThrow(error);
  });
});

describe("listen", () => {
  it("delivers only the named event until unlistened", () => {
    const seen: unknown[] = [];
    const unlisten = listen("update-ready", (payload) => seen.push(payload));
    const send = (event: string, payload: unknown) =>
      window.dispatchEvent(new CustomEvent(HOST_EVENT, { detail: { event, payload } }));
    send("update-ready", { v: 1 });
    send("other", 2);
    unlisten();
    send("update-ready", 3);
    expect(seen).toEqual([{ v: 1 }]);
  });
});

describe("convertFileSrc", () => {
  it.each([
    ["/home/u/Music/a b.mp3", undefined, "asset://localhost/%2Fhome%2Fu%2FMusic%2Fa%20b.mp3"],
    ["/x/Nhạc#1.mp3", "asset", "asset://localhost/%2Fx%2FNh%E1%BA%A1c%231.mp3"],
    ["/y.mp3", "stream", "stream://localhost/%2Fy.mp3"],
  ])("%s", (path, protocol, expected) => expect(convertFileSrc(path, protocol)).toBe(expected));
});
