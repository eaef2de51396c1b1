import { act, render, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Auth, User } from "firebase/auth";
import { idTokenSource } from "../../auth/idToken";
import { memoisedImport } from "../../auth/memoisedImport";
import { useZemoraAuth } from "../../auth/sessionContext";

// The provider's Firebase session module is replaced by a controllable stand-in here; the
// browser tests run the real one against the Auth emulator.
const fake = vi.hoisted(() => ({
  loads: 0,
  listener: null as ((user: unknown) => void) | null,
  unsubscribed: 0,
  currentUser: null as null | { getIdToken: (force?: boolean) => Promise<string> },
  signOut: async () => {},
}));

vi.mock("../../auth/firebase", () => {
  const zemoraAuth = {
    get currentUser() {
      return fake.currentUser;
    },
  };
  const session = {
    zemoraAuth,
    googleProvider: {},
    persistenceReady: Promise.resolve(),
    onAuthStateChanged: (auth: unknown, listener: (user: unknown) => void) => {
      if (auth !== zemoraAuth) throw new Error("listening on another auth instance");
      fake.listener = listener;
      return () => fake.unsubscribed++;
    },
    signOut: (auth: unknown) => (auth === zemoraAuth ? fake.signOut() : Promise.reject(new Error("other auth"))),
  };
  return {
    loadFirebase: async () => {
      fake.loads++;
      return session;
    },
  };
});

const { ZemoraAuthProvider } = await import("../../auth/ZemoraAuthProvider");
const { TOKEN_REFRESH_INTERVAL_MS } = await import("../../auth/sessionWatch");

/** Settles after the frame and zero timeout the provider waits for before loading. */
const afterPaint = () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

afterEach(() => {
  vi.useRealTimers();
  fake.loads = 0;
  fake.listener = null;
  fake.unsubscribed = 0;
  fake.currentUser = null;
  fake.signOut = async () => {};
});

describe("ZemoraAuthProvider", () => {
  it("loads the session module after the first paint and reports every auth-state report until unmount", async () => {
    const { result, unmount } = renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    expect(result.current.user).toBeNull();
    expect(result.current.isLoading).toBe(false);
    expect(fake.loads).toBe(0);
    await waitFor(() => expect(fake.listener).not.toBeNull());
    expect(fake.loads).toBe(1);
    const user = { uid: "u1" } as User;
    act(() => fake.listener?.(user));
    expect(result.current.user).toBe(user);
    act(() => fake.listener?.(null));
    expect(result.current.user).toBeNull();
    unmount();
    expect(fake.unsubscribed).toBe(1);
  });

  it("unmounted before the first paint, it neither loads nor listens", async () => {
    const { unmount } = renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    unmount();
    await afterPaint();
    await afterPaint();
    expect(fake.loads).toBe(0);
    expect(fake.listener).toBeNull();
  });

  it("forces a token refresh every 50 minutes while a user is signed in", async () => {
    vi.useFakeTimers();
    const forced: Array<boolean | undefined> = [];
    renderHook(() => useZemoraAuth(), { wrapper: ZemoraAuthProvider });
    expect(TOKEN_REFRESH_INTERVAL_MS).toBe(3_000_000);
    await vi.advanceTimersByTimeAsync(TOKEN_REFRESH_INTERVAL_MS);
    expect(fake.loads).toBe(1);
    expect(forced).toEqual([]);
    fake.currentUser = { getIdToken: async (force) => (forced.push(force), "t") };
    await vi.advanceTimersByTimeAsync(TOKEN_REFRESH_INTERVAL_MS * 2);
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
    await waitFor(() => expect(fake.listener).not.toBeNull());
    act(() => fake.listener?.({ uid: "u1" }));
    expect(result.current.user).not.toBeNull();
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
    return {
      auth: auth as unknown as Auth,
      load: async () => auth as unknown as Auth,
      restore: () => ((auth.currentUser = user), ready()),
    };
  }

  it("wait for the auth instance, then for the restored session, before answering", async () => {
    const { auth, restore } = fakeAuth({ getIdToken: async () => "restored-token" });
    let loaded: (auth: Auth) => void = () => {};
    const instance = new Promise<Auth>((resolve) => (loaded = resolve));
    const tokens = idTokenSource(() => instance);
    const answers: string[] = [];
    const required = tokens.requireIdToken().then((token) => (answers.push("required"), token));
    const optional = tokens.optionalIdToken().then((token) => (answers.push("optional"), token));
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
    await settle();
    expect(answers).toEqual([]);
    loaded(auth);
    await settle();
    expect(answers).toEqual([]);
    restore();
    expect(await required).toBe("restored-token");
    expect(await optional).toBe("restored-token");
    expect(await tokens.currentUserIdToken()).toBe("restored-token");
  });

  it("a failed load fails requireIdToken and gives optionalIdToken none", async () => {
    const tokens = idTokenSource(async () => Promise.reject(new Error("chunk missing")));
    await expect(tokens.requireIdToken()).rejects.toThrow("chunk missing");
    expect(await tokens.optionalIdToken()).toBeNull();
  });

  it("without a user: requireIdToken fails, optionalIdToken gives none", async () => {
    const { load, restore } = fakeAuth(null);
    const tokens = idTokenSource(load);
    const required = tokens.requireIdToken();
    const optional = tokens.optionalIdToken();
    restore();
    await expect(required).rejects.toThrow("Not authenticated");
    expect(await optional).toBeNull();
    await expect(tokens.currentUserIdToken()).rejects.toThrow("Not authenticated");
  });

  it("optionalIdToken gives none when the token cannot be had", async () => {
    const { load, restore } = fakeAuth({ getIdToken: async () => Promise.reject(new Error("network")) });
    const optional = idTokenSource(load).optionalIdToken();
    restore();
    expect(await optional).toBeNull();
  });
});

describe("memoisedImport", () => {
  it("loads once for every caller, and again after a failure", async () => {
    const outcomes = [() => Promise.reject(new Error("offline")), async () => "session"];
    let loads = 0;
    const load = memoisedImport(() => outcomes[loads++]());
    const first = load();
    expect(load()).toBe(first);
    await expect(first).rejects.toThrow("offline");
    const second = load();
    expect(await second).toBe("session");
    expect(load()).toBe(second);
    expect(loads).toBe(2);
  });
});
