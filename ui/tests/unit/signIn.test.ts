import { afterEach, describe, expect, it, vi } from "vitest";
import type { User, UserCredential } from "firebase/auth";
import { MISSING_TOKENS, parseDesktopAuthFragment } from "../../auth/desktopAuthFragment";
import { firebaseOptions } from "../../auth/firebaseConfig";
import { desktopSignInAlert, popupSignInAlert } from "../../auth/signInAlert";
import { DESKTOP_SIGN_IN_TIMEOUT_MS, runSignIn } from "../../auth/signInFlow";
import { installFakeHost } from "../support/fakeHost";

describe("desktop-auth fragment", () => {
  it.each([
    ["", { kind: "empty" }],
    ["#", { kind: "empty" }],
    ["#error=OAuth%2520timeout%253A%2520x", { kind: "error", message: "OAuth timeout: x", email: "" }],
    ["#error=OAuth%20timeout%3A%20x", { kind: "error", message: "OAuth timeout: x", email: "" }],
    ["#error=bad%25zz", { kind: "error", message: "bad%zz", email: "" }],
    ["#error=&id_token=a&access_token=b", { kind: "tokens", idToken: "a", accessToken: "b", email: "" }],
    ["#error=x&id_token=a&access_token=b", { kind: "error", message: "x", email: "" }],
    ["#id_token=a&access_token=", { kind: "error", message: MISSING_TOKENS, email: "" }],
    ["#access_token=b", { kind: "error", message: MISSING_TOKENS, email: "" }],
    [
      "#id_token=a.b&access_token=ya29%2Bx&email=me%40x.com&id_token=second",
      { kind: "tokens", idToken: "a.b", accessToken: "ya29+x", email: "me@x.com" },
    ],
    ["#id_token=a+b&access_token=c", { kind: "tokens", idToken: "a b", accessToken: "c", email: "" }],
  ])("%s", (hash, outcome) => expect(parseDesktopAuthFragment(hash)).toEqual(outcome));
});

describe("popup alert", () => {
  it.each([
    [{ code: "auth/configuration-not-found", message: "m" }, "❌ Firebase chưa được cấu hình Google Authentication."],
    [{ code: "auth/popup-blocked", message: "m" }, "Popup bị chặn. Vui lòng cho phép popup và thử lại."],
    [{ code: "auth/popup-closed-by-user", message: "m" }, "Đăng nhập bị hủy."],
    [{ code: "auth/cancelled-popup-request", message: "m" }, "Đăng nhập bị hủy."],
    [{ code: "auth/unauthorized-domain", message: "m" }, "Domain không được ủy quyền trong Firebase Console."],
    [{ code: "auth/network-request-failed", message: "offline" }, "Lỗi: auth/network-request-failed — offline"],
    [new Error("boom"), "Lỗi: boom"],
    ["plain", "Lỗi: plain"],
  ])("%j → %s", (error, text) => expect(popupSignInAlert(error)).toBe(text));

  it("the desktop alert names the error and asks to check the link permission", () => {
    const text = desktopSignInAlert("Command open_google_auth not found");
    expect(text.startsWith("Lỗi mở trình duyệt:\nCommand open_google_auth not found\n\nKiểm tra: ")).toBe(true);
  });
});

describe("firebase options", () => {
  const settings = {
    apiKey: "",
    authDomain: "d",
    projectId: "p",
    storageBucket: "b",
    messagingSenderId: "1",
    appId: "a",
    measurementId: "",
  };
  it("uses the placeholder key and leaves out an absent measurement id", () => {
    const options = firebaseOptions(settings);
    expect(options.apiKey).toBe("__placeholder__");
    expect("measurementId" in options).toBe(false);
    expect(firebaseOptions({ ...settings, apiKey: "k", measurementId: "G-1" })).toMatchObject({ apiKey: "k", measurementId: "G-1" });
  });
});

function hooks() {
  const state = {
    loading: false,
    user: null as User | null,
    alerts: [] as string[],
    timers: [] as Array<[() => void, number]>,
  };
  return {
    state,
    hooks: {
      setLoading: (v: boolean) => (state.loading = v),
      isLoading: () => state.loading,
      setUser: (user: User) => (state.user = user),
      alert: (t: string) => state.alerts.push(t),
      setTimer: (cb: () => void, ms: number) => state.timers.push([cb, ms]),
    },
  };
}

describe("desktop sign-in path", () => {
  let host: ReturnType<typeof installFakeHost> | undefined;
  afterEach(() => host?.remove());

  // The desktop path never loads Firebase's popup.
  let popups = 0;
  const popup = async (): Promise<UserCredential> => {
    popups++;
    throw new Error("popup used on the desktop path");
  };
  afterEach(() => (popups = 0));

  it.each([
    ["the page flag", true],
    ["the bridge object alone", false],
  ])("asks the host to open the browser when %s is present, and keeps loading until the timer", async (_name, flag) => {
    host = installFakeHost(flag);
    host.answer("open_google_auth", async () => "Browser opened, listening on port 43123");
    const { state, hooks: h } = hooks();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await runSignIn(popup, h);
    expect(popups).toBe(0);
    expect(host.calls).toEqual([{ cmd: "open_google_auth", args: {} }]);
    expect(state.loading).toBe(true);
    expect(state.timers.map(([, ms]) => ms)).toEqual([DESKTOP_SIGN_IN_TIMEOUT_MS]);
    state.timers[0][0]();
    expect(state.loading).toBe(false);
    expect(state.alerts).toEqual([]);
  });

  it("alerts and clears loading when the host refuses", async () => {
    host = installFakeHost();
    const { state, hooks: h } = hooks();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(runSignIn(popup, h)).resolves.toBeUndefined();
    expect(popups).toBe(0);
    expect(state.loading).toBe(false);
    expect(state.alerts).toHaveLength(1);
    expect(state.alerts[0]).toContain("Command open_google_auth not found");
    expect(state.timers).toEqual([]);
  });
});

describe("browser sign-in path", () => {
  it("reports the popup's user and clears loading", async () => {
    const user = { uid: "u1" } as User;
    const { state, hooks: h } = hooks();
    vi.spyOn(console, "log").mockImplementation(() => {});
    await runSignIn(async () => ({ user }) as UserCredential, h);
    expect(state.user).toBe(user);
    expect(state.loading).toBe(false);
    expect(state.alerts).toEqual([]);
  });

  it.each([
    ["the popup is blocked", { code: "auth/popup-blocked", message: "m" }],
    ["the session module fails to load", new Error("chunk missing")],
  ])("when %s: alerts, clears loading and rethrows", async (_name, error) => {
    const { state, hooks: h } = hooks();
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(runSignIn(async () => Promise.reject(error), h)).rejects.toBe(error);
    expect(state.loading).toBe(false);
    expect(state.user).toBeNull();
    expect(state.alerts).toEqual([popupSignInAlert(error)]);
  });
});
