// The page's motion clock: every mover on the same ticks, no timer while nothing waits or the
// page is hidden; endless CSS animations held on that clock.
import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { createFramePacer, MOTION_FPS } from "../../shared/framePacer";
import { moveToClock, usePacedMotion } from "../../player/screen/pacedMotion";

function fakePage() {
  let clock = 0;
  let hidden = false;
  const timers = new Map<number, { at: number; work: () => void }>();
  let nextId = 1;
  const listeners = new Set<() => void>();
  const pacer = createFramePacer({
    now: () => clock,
    setTimer: (work, ms) => {
      timers.set(nextId, { at: clock + ms, work });
      return nextId++;
    },
    clearTimer: (id) => void timers.delete(id as number),
    hidden: () => hidden,
    onVisibilityChange: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  });
  return {
    pacer,
    timers,
    /** Runs the timers due up to `ms` from now, in order. */
    advance(ms: number) {
      const end = clock + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        clock = due[1].at;
        due[1].work();
      }
      clock = end;
    },
    setHidden(value: boolean) {
      hidden = value;
      listeners.forEach((listener) => listener());
    },
  };
}

/** A mover that asks for every tick; answers the times of the ticks it got. */
function keepTicking(page: ReturnType<typeof fakePage>): number[] {
  const ticks: number[] = [];
  const step = (now: number) => {
    ticks.push(now);
    page.pacer.next(step);
  };
  page.pacer.next(step);
  return ticks;
}

describe("the motion clock", () => {
  it("gives every waiting mover the same tick, MOTION_FPS a second", () => {
    const page = fakePage();
    const seen: [string, number][] = [];
    const keep = (name: string) => {
      const step = (now: number) => {
        seen.push([name, now]);
        page.pacer.next(step);
      };
      page.pacer.next(step);
    };
    keep("record");
    keep("strip");
    page.advance(1000);
    const ticks = [...new Set(seen.map(([, now]) => now))];
    expect(ticks.length).toBeGreaterThanOrEqual(MOTION_FPS);
    expect(ticks.length).toBeLessThanOrEqual(MOTION_FPS + 1);
    // Both movers on each tick: one drawn frame per tick.
    for (const tick of ticks) expect(seen.filter(([, now]) => now === tick).map(([name]) => name)).toEqual(["record", "strip"]);
    expect(ticks[2] - ticks[1]).toBeCloseTo(1000 / MOTION_FPS);
  });

  it("runs no timer while nothing waits, a cancelled wait included", () => {
    const page = fakePage();
    expect(page.timers.size).toBe(0);
    const cancel = page.pacer.next(() => {});
    expect(page.timers.size).toBe(1);
    cancel();
    expect(page.timers.size).toBe(0);
    page.pacer.next(() => {});
    page.advance(100);
    expect(page.timers.size).toBe(0);
  });

  it("stops while the page is hidden and gives the waiting mover the first tick after", () => {
    const page = fakePage();
    const ticks = keepTicking(page);
    page.advance(100);
    const before = ticks.length;
    page.setHidden(true);
    page.advance(60_000);
    expect(ticks.length).toBe(before);
    expect(page.timers.size).toBe(0);
    page.setHidden(false);
    page.advance(0);
    expect(ticks.length).toBe(before + 1);
  });

  it("holds its ticks back while a hold lasts, and ticks again once it ends or reaches its limit", () => {
    const page = fakePage();
    const ticks = keepTicking(page);
    page.advance(100);

    const release = page.pacer.hold(500);
    const held = ticks.length;
    page.advance(200);
    expect(ticks.length).toBe(held);
    release();
    page.advance(0);
    expect(ticks.length).toBe(held + 1);
    release(); // a second release changes nothing

    page.pacer.hold(120);
    const again = ticks.length;
    page.advance(119);
    expect(ticks.length).toBe(again);
    page.advance(1);
    expect(ticks.length).toBe(again + 1);
  });

  it("keeps ticking for the others when one mover throws", () => {
    const page = fakePage();
    let calls = 0;
    page.pacer.next(() => {
      throw new Error("broken mover");
    });
    page.pacer.next(() => calls++);
    page.advance(100);
    expect(calls).toBe(1);
  });
});

function fakeAnimation(currentTime: number, iterations: number) {
  return {
    currentTime: currentTime as number | null,
    paused: false,
    effect: { getComputedTiming: () => ({ iterations }) },
    pause() {
      this.paused = true;
    },
  };
}

describe("endless animations on the motion clock", () => {
  it("pauses each endless animation once and moves it with the clock from where it was; one-offs run freely", () => {
    const turn = fakeAnimation(120, Infinity);
    const pop = fakeAnimation(50, 1);
    const root = { getAnimations: () => [turn, pop] as unknown as Animation[] };
    const starts = new WeakMap<Animation, number>();
    moveToClock(root, starts, 1000);
    expect(turn).toMatchObject({ paused: true, currentTime: 120 });
    expect(pop).toMatchObject({ paused: false, currentTime: 50 });
    moveToClock(root, starts, 1500);
    expect(turn.currentTime).toBe(620);
    expect(pop.currentTime).toBe(50);

    // A ring that appears later starts from its own position.
    const ring = fakeAnimation(0, Infinity);
    const later = { getAnimations: () => [turn, ring] as unknown as Animation[] };
    moveToClock(later, starts, 2000);
    expect(turn.currentTime).toBe(1120);
    expect(ring).toMatchObject({ paused: true, currentTime: 0 });
  });

  it("moves a slow mover on one tick in `everyTicks`, to where the clock is at that tick", () => {
    const page = fakePage();
    const moves: number[] = [];
    const pulse = fakeAnimation(0, Infinity);
    const tracked = new Proxy(pulse, {
      set(target, key, value) {
        if (key === "currentTime") moves.push(value as number);
        return Reflect.set(target, key, value);
      },
    });
    const rings = { current: { getAnimations: () => [tracked] as unknown as Animation[] } as unknown as Element };
    const { unmount } = renderHook(() => usePacedMotion(rings, true, { everyTicks: 3, pacer: page.pacer }));
    const start = moves.length;
    page.advance(1000);
    // 24 ticks in the second: a move on every third, each to the clock's time since the start.
    expect(moves.length - start).toBe(MOTION_FPS / 3);
    const steps = moves.slice(start).map((t, i, all) => (i === 0 ? t : t - all[i - 1]));
    for (const step of steps.slice(1)) expect(step).toBeCloseTo(3000 / MOTION_FPS, 0);
    unmount();
    page.advance(1000);
    expect(page.timers.size).toBe(0);
  });
});
