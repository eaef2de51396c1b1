import { render, screen } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { CrashBoundary } from "../../shell/routes/CrashBoundary";

function Broken(): never {
  throw new Error("player exploded");
}

it("replaces the page with the crash panel when rendering throws", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  render(
    <CrashBoundary>
      <Broken />
    </CrashBoundary>,
  );
  const panel = screen.getByRole("alert");
  expect(panel.textContent).toContain("🔴 RUNTIME CRASH (DEBUG)\n\nError: player exploded");
  expect(panel.className).toContain("z-[99999]");
});

it("renders its children when nothing throws", () => {
  render(
    <CrashBoundary>
      <p>fine</p>
    </CrashBoundary>,
  );
  expect(screen.getByText("fine")).toBeTruthy();
});
