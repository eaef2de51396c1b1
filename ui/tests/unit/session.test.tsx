import { act, render, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Auth, User } from "firebase/auth";
import { idTokenSource } from "../../auth/idToken";
import { useZemoraAuth } from "../../auth/sessionContext";

// The provider's Firebase peer is replaced by a controllable stand-in here; the browser tests
// run the real one against the Auth emulator.
const fake = vi.hoisted(() => ({
  listener: null as ((user: unknown) => void) | null,
  unsubscribed: 0,
  currentUser: null as null | { getIdToken: (force?: boolean) => Promise<string> },
  signOut: async () => {},
}));

vi.mock("../../auth/firebase", () => ({
  zemoraAuth: {
    get currentUser() {
      return fake.currentUser;
    },
  },
  googleProvider: {},
  persistenceReady: Promise.resolve(),
}));

vi.mock("firebase/auth", async (original) => ({
  ...(await original<typeof import("firebase/auth")>()),
  onAuthStateChanged: (_auth: unknown, listener: (user: unknown) => void) => {
    fake.listener = listener;
    return () => fake.unsubscribed++;
  },
  signOut: () => fake.signOut(),
}));

const { ZemoraAuthProvider, TOKEN_REFRESH_INTERVAL_MS } = await import("../../auth/ZemoraAuthProvider");

afterEach(() => {
  vi.useRealTimers();
  fake.listener = null;
  fake.unsubscribed = 0;
  fake.currentUser = null;
  fake.signOut = async () => {};
});

describe("ZemoraAuthProvider", () => {
  it("reports the user of every auth-state report and stops listening on unmount", () => {
    const { result, unmount } = renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    expect(result.current.user).toBeNull();
    expect(result.current.isLoading).toBe(false);
    const user = { uid: "u1" } as User;
    act(() => fake.listener?.(user));
    expect(result.current.user).toBe(user);
    act(() => fake.listener?.(null));
    expect(result.current.user).toBeNull();
    unmount();
    expect(fake.unsubscribed).toBe(1);
  });

  it("forces a token refresh every 50 minutes while a user is signed in", () => {
    vi.useFakeTimers();
    const forced: Array<boolean | undefined> = [];
    renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    expect(TOKEN_REFRESH_INTERVAL_MS).toBe(3_000_000);
    vi.advanceTimersByTime(TOKEN_REFRESH_INTERVAL_MS);
    expect(forced).toEqual([]);
    fake.currentUser = { getIdToken: async (force) => (forced.push(force), "t") };
    vi.advanceTimersByTime(TOKEN_REFRESH_INTERVAL_MS * 2);
    expect(forced).toEqual([true, true]);
  });

  it("logs a failed refresh", async () => {
    vi.useFakeTimers();
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.currentUser = { getIdToken: async () => Promise.reject(new Error("offline")) };
    renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    await vi.advanceTimersByTimeAsync(TOKEN_REFRESH_INTERVAL_MS);
    expect(errors).toHaveBeenCalledWith("❌ Auto token refresh failed:", expect.any(Error));
  });

  it.each([
    ["succeeds", async () => {}, false],
    ["fails", async () => Promise.reject(new Error("no")), true],
  ])("signOut that %s clears the loading flag", async (_name, signOut, logged) => {
    fake.signOut = signOut;
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const { result } = renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    act(() => fake.listener?.({ uid: "u1" }));
    await act(() => result.current.signOut());
    expect(result.current.isLoading).toBe(false);
    expect(result.current.user === null).toBe(!logged);
    expect(errors.mock.calls.some(([text]) => text === "Sign out failed:")).toBe(logged);
  });

  it("fails outside the provider with its message", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Probe() {
      useZemoraAuth();
      return null;
    }
    expect(() => render(<Probe />)).toThrow("useZemoraAuth must be used within a ZemoraAuthProvider");
  });
});

describe("ID-token accessors", () => {
  function fakeAuth(user: { getIdToken: () => Promise<string> } | null) {
    let ready: () => void = () => {};
    const restored = new Promise<void>((resolve) => (ready = resolve));
    const auth = {
      currentUser: null as typeof user,
      authStateReady: () => restored,
    };
    return { auth: auth as unknown as Auth, restore: () => ((auth.currentUser = user), ready()) };
  }

  it("wait for the restored session before answering", async () => {
    const { auth, restore } = fakeAuth({ getIdToken: async () => "restored-token" });
    const tokens = idTokenSource(auth);
    const required = tokens.requireIdToken();
    const optional = tokens.optionalIdToken();
    restore();
    expect(await required).toBe("restored-token");
    expect(await optional).toBe("restored-token");
  });

  it("without a user: requireIdToken fails, optionalIdToken gives none", async () => {
    const { auth, restore } = fakeAuth(null);
    const tokens = idTokenSource(auth);
    const required = tokens.requireIdToken();
    const optional = tokens.optionalIdToken();
    restore();
    await expect(required).rejects.toThrow("Not authenticated");
    expect(await optional).toBeNull();
    await expect(tokens.currentUserIdToken()).rejects.toThrow("Not authenticated");
  });

  it("optionalIdToken gives none when the token cannot be had", async () => {
    const { auth, restore } = fakeAuth({ getIdToken: async () => Promise.reject(new Error("network")) });
    const optional = idTokenSource(auth).optionalIdToken();
    restore();
    expect(await optional).toBeNull();
  });
});
