// Shared test set-up: an in-memory browser database, and Node's Blob (a DOM emulator's Blob
// comes back from the database as a plain object).
import { Blob as NodeBlob } from "node:buffer";
import "fake-indexeddb/auto";
import { afterEach } from "vitest";

globalThis.Blob = NodeBlob as unknown as typeof Blob;

afterEach(async () => {
  if (typeof window !== "undefined" && "localStorage" in window) window.localStorage.clear();
  if (typeof document !== "undefined") {
    const { cleanup } = await import("@testing-library/react");
    cleanup();
  }
});
