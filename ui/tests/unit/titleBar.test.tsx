import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { User } from "firebase/auth";
import { ACCENT_KEY } from "../../shell/theme/accentSetting";
import { TitleBar } from "../../shell/titlebar/TitleBar";
import { installFakeHost, type FakeHost } from "../support/fakeHost";
import { fakeSession } from "../support/renderShell";

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
});

// The update check runs once per page load: each test gets a fresh module graph.
beforeEach(() => {
  vi.resetModules();
});

async function renderBar(session = fakeSession()) {
  const { TitleBar: FreshBar } = await import("../../shell/titlebar/TitleBar");
  const { renderWithShell: freshRender } = await import("../support/renderShell");
  return freshRender(<FreshBar />, session);
}

function dragCalls() {
  return host?.calls.filter((c) => c.cmd === "window.start_drag").length ?? 0;
}

describe("title bar controls", () => {
  it("switches the language", async () => {
    await renderBar();
    const toggle = screen.getByTitle("Toggle language");
    expect(toggle.textContent).toBe("EN");
    fireEvent.click(toggle);
    expect(toggle.textContent).toBe("VI");
    expect(screen.getByText("Đăng nhập")).toBeTruthy();
    expect(localStorage.getItem("zemora-music-language")).toBe("vi");
  });

  it("chooses, re-clicks and auto-rotates the accent", async () => {
    await renderBar();
    fireEvent.click(screen.getByTitle("Choose accent color"));
    expect(screen.getByTitle("Indigo (auto)")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Rose"));
    expect(localStorage.getItem(ACCENT_KEY)).toBe("5");
    expect(screen.queryByTitle("Rose")).toBeNull();

    fireEvent.click(screen.getByTitle("Choose accent color"));
    expect(screen.getByTitle("Indigo")).toBeTruthy();
    expect(screen.getByTitle("Rose").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByTitle("Rose"));
    expect(localStorage.getItem(ACCENT_KEY)).toBeNull();

    fireEvent.click(screen.getByTitle("Choose accent color"));
    fireEvent.click(screen.getByTitle("Teal"));
    fireEvent.click(screen.getByTitle("Choose accent color"));
    fireEvent.click(screen.getByText("↺ Auto-rotate"));
    expect(localStorage.getItem(ACCENT_KEY)).toBeNull();
  });

  it("closes the accent popover on a press outside", async () => {
    await renderBar();
    fireEvent.click(screen.getByTitle("Choose accent color"));
    expect(screen.getByText("Sidebar color")).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByText("Sidebar color")).toBeNull();
  });

  it("starts a window drag only from the bar's empty space", async () => {
    host = installFakeHost();
    host.answer("window.start_drag", async () => null);
    host.answer("check_for_updates", async () => ({ available: false }));
    await renderBar();
    for (const title of ["Toggle language", "Choose accent color"]) fireEvent.mouseDown(screen.getByTitle(title));
    fireEvent.mouseDown(screen.getByText("Support Us"));
    fireEvent.mouseDown(screen.getByText("Login"));
    expect(dragCalls()).toBe(0);
    fireEvent.mouseDown(screen.getByTestId("title-bar"), { button: 2 });
    expect(dragCalls()).toBe(0);
    fireEvent.mouseDown(screen.getByTestId("title-bar"), { button: 0 });
    await waitFor(() => expect(dragCalls()).toBe(1));
    expect(screen.getByTestId("title-bar").hasAttribute("data-kavun-drag-region")).toBe(true);
  });
});

describe("support dialog", () => {
  it("opens on VND, switches tabs, copies and closes", async () => {
    const writes: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (t: string) => void writes.push(t) },
    });
    await renderBar();
    fireEvent.click(screen.getByText("Support Us"));
    expect(screen.getByText("Support Kavun Music")).toBeTruthy();
    expect(screen.getByRole("tab", { name: "VND" }).getAttribute("aria-selected")).toBe("true");
    const number = screen.getByTestId("account-number").textContent;
    await act(async () => fireEvent.click(screen.getByText("Copy")));
    expect(writes).toEqual([number]);
    expect(screen.getByText("Copied")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "USDT" }));
    expect(screen.getByText("USDT (BEP20)")).toBeTruthy();
    fireEvent.click(screen.getByText("Close"));
    expect(screen.queryByText("Support Kavun Music")).toBeNull();
    fireEvent.click(screen.getByText("Support Us"));
    expect(screen.getByRole("tab", { name: "USDT" }).getAttribute("aria-selected")).toBe("true");
  });

  it("stays idle when the clipboard refuses", async () => {
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async () => Promise.reject(new Error("denied")) },
    });
    await renderBar();
    fireEvent.click(screen.getByText("Support Us"));
    await act(async () => fireEvent.click(screen.getByText("Copy")));
    expect(screen.getByText("Copy")).toBeTruthy();
    expect(screen.queryByText("Copied")).toBeNull();
  });
});

describe("account area", () => {
  it("shows the U badge for a user without name, e-mail or photo, and signs out", async () => {
    const signOut = vi.fn(async () => {});
    const user = { uid: "1", displayName: null, email: null, photoURL: null } as unknown as User;
    await renderBar(fakeSession({ user, signOut }));
    expect(screen.getByText("U")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Sign out"));
    expect(signOut).toHaveBeenCalledTimes(1);
  });

  it("falls back to the badge when the photo fails", async () => {
    const user = { uid: "1", displayName: "mai", email: "m@x", photoURL: "http://127.0.0.1:9/p.png" } as unknown as User;
    await renderBar(fakeSession({ user }));
    const img = screen.getByAltText("mai");
    fireEvent.error(img);
    expect(screen.getByText("M")).toBeTruthy();
    expect(screen.getByText("mai")).toBeTruthy();
  });

  it("shows the signing-in mark while signIn runs", async () => {
    let finish: () => void = () => {};
    const signIn = () => new Promise<void>((resolve) => (finish = resolve));
    await renderBar(fakeSession({ signIn }));
    fireEvent.click(screen.getByText("Login"));
    const button = screen.getByText("Signing in...").closest("button")!;
    expect(button.disabled).toBe(true);
    await act(async () => finish());
    expect(screen.getByText("Login")).toBeTruthy();
  });

  it("shows a pulsing placeholder while the session is loading", async () => {
    await renderBar(fakeSession({ isLoading: true }));
    expect(screen.getByTestId("account-loading")).toBeTruthy();
  });
});

describe("update button", () => {
  it("is up to date at once outside the desktop host", async () => {
    await renderBar();
    const button = await screen.findByText("Up to date");
    expect(button.getAttribute("title")).toBe("Already up to date");
  });

  it("treats a failed check as up to date", async () => {
    host = installFakeHost();
    host.answer("check_for_updates", async () => Promise.reject("Update check failed: offline"));
    await renderBar();
    expect(await screen.findByText("Up to date")).toBeTruthy();
  });

  it("offers the new version and sends one install request for quick presses", async () => {
    host = installFakeHost();
    host.answer("check_for_updates", async () => ({ available: true, version: "1.0.4", currentVersion: "1.0.3", body: "notes" }));
    let fail: (reason: string) => void = () => {};
    host.answer("download_and_install_update", () => new Promise((_, reject) => (fail = reject)));
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderBar();
    const offer = await screen.findByText("v1.0.4");
    expect(offer.getAttribute("title")).toBe("Click to upgrade to v1.0.4");
    fireEvent.click(offer);
    const busy = screen.getByText("Updating...");
    fireEvent.click(busy);
    fireEvent.click(busy);
    await waitFor(() => expect(host!.calls.filter((c) => c.cmd === "download_and_install_update")).toHaveLength(1));
    await act(async () => fail("Install failed: bad signature"));
    expect(await screen.findByText("v1.0.4")).toBeTruthy();
    expect(errors).toHaveBeenCalledWith("Update install failed:", "Install failed: bad signature");
    expect(host.calls.filter((c) => c.cmd === "check_for_updates")).toHaveLength(1);
  });

  it("sends a program the package manager installed to the package manager, in both languages", async () => {
    host = installFakeHost();
    host.answer("check_for_updates", async () => ({ available: true, version: "1.0.4", packageManaged: true }));
    await renderBar();
    const offer = await screen.findByText("v1.0.4");
    expect(offer.getAttribute("title")).toBe(
      "Version 1.0.4 is out. Update Kavun Music through the system's package manager (for example: sudo apt upgrade)",
    );
    fireEvent.click(offer);
    expect(screen.queryByText("Updating...")).toBeNull();
    fireEvent.click(screen.getByTitle("Toggle language"));
    expect(screen.getByText("v1.0.4").getAttribute("title")).toBe(
      "Đã có bản v1.0.4. Hãy cập nhật Kavun Music bằng trình quản lý gói của hệ thống (ví dụ: sudo apt upgrade)",
    );
    expect(host.calls.filter((c) => c.cmd === "download_and_install_update")).toHaveLength(0);
  });
});

it("the title bar module has a named export", () => {
  expect(TitleBar).toBeTypeOf("function");
});
