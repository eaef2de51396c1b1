// The screen's view of the player store: changes passed on at once, or once when a hold ends.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createScreenGate } from "../../player/engine/screenGate";
import { createStore } from "../../shared/store";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function gateOnStore() {
  const store = createStore({ count: 0 });
  const gate = createScreenGate(store);
  const heard: number[] = [];
  gate.view.subscribe(() => heard.push(gate.view.get().count));
  return { store, gate, heard };
}

describe("the screen's view of the store", () => {
  it("passes every change on at once while nothing holds it, and reads and writes the store itself", () => {
    const { store, gate, heard } = gateOnStore();
    store.set({ count: 1 });
    gate.view.set({ count: 2 });
    expect(heard).toEqual([1, 2]);
    expect(store.get().count).toBe(2);
  });

  it("passes the changes of a hold on once, with the latest state, when it ends", () => {
    const { store, gate, heard } = gateOnStore();
    const release = gate.hold(1000);
    store.set({ count: 1 });
    store.set({ count: 2 });
    expect(gate.view.get().count).toBe(2);
    expect(heard).toEqual([]);
    release();
    expect(heard).toEqual([2]);
    release();
    expect(heard).toEqual([2]);
  });

  it("lets a newer hold replace the one before: the older one's release and limit no longer count", () => {
    const { store, gate, heard } = gateOnStore();
    const older = gate.hold(50);
    const newer = gate.hold(1000);
    store.set({ count: 1 });
    older();
    vi.advanceTimersByTime(50);
    expect(heard).toEqual([]);
    newer();
    expect(heard).toEqual([1]);
  });

  it.each([
    ["a hold that heard no change ends quietly", () => {}, 100, []],
    ["a hold ends by itself at its limit", (store: { set(p: { count: number }): void }) => store.set({ count: 5 }), 100, [5]],
    ["a hold not yet at its limit still holds", (store: { set(p: { count: number }): void }) => store.set({ count: 5 }), 99, []],
  ])("%s", (_name, change, wait, expected) => {
    const { store, gate, heard } = gateOnStore();
    gate.hold(100);
    change(store);
    vi.advanceTimersByTime(wait);
    expect(heard).toEqual(expected);
  });

  it("ends its holds and stops listening when disposed", () => {
    const { store, gate, heard } = gateOnStore();
    gate.hold(1000);
    store.set({ count: 1 });
    gate.dispose();
    expect(heard).toEqual([1]);
    store.set({ count: 2 });
    expect(heard).toEqual([1]);
  });
});
