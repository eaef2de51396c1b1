// Keeps an element's endless CSS animations (the record's turn, the rings' pulse, the sound
// bars) on the page's motion clock: each is paused when first seen and moved, on every tick, to
// where it would be had it run freely since then. Its timing function is kept; only how often
// it is drawn changes. One-off animations (the record's pop) run as declared.
import { useLayoutEffect, type RefObject } from "react";
import { pageFramePacer, type FramePacer } from "../../shared/framePacer";

type Animated = Pick<Element, "getAnimations">;

const endless = (animation: Animation) =>
  (animation.effect?.getComputedTiming().iterations ?? 1) === Infinity;

/**
 * Moves the endless animations under `root` to `now`; `starts` keeps, per animation, the clock
 * time its run began (taken from its own position the first time it is seen).
 */
export function moveToClock(root: Animated, starts: WeakMap<Animation, number>, now: number): void {
  for (const animation of root.getAnimations({ subtree: true })) {
    if (!endless(animation)) continue;
    let start = starts.get(animation);
    if (start === undefined) {
      start = now - Number(animation.currentTime ?? 0);
      starts.set(animation, start);
      animation.pause();
    }
    animation.currentTime = now - start;
  }
}

export interface PacedMotionOptions {
  /** Moves on one tick in this many (1: every tick), for slow motion over a large area. */
  everyTicks?: number;
  pacer?: FramePacer;
}

/** Drives `root`'s endless animations from the motion clock while `moving`. */
export function usePacedMotion(
  root: RefObject<Element | null>,
  moving: boolean,
  { everyTicks = 1, pacer = pageFramePacer() }: PacedMotionOptions = {},
): void {
  useLayoutEffect(() => {
    const element = root.current;
    if (!moving || !element || typeof element.getAnimations !== "function") return;
    const starts = new WeakMap<Animation, number>();
    let cancel = () => {};
    let ticks = 0;
    const step = (now: number) => {
      if (ticks % everyTicks === 0) moveToClock(element, starts, now);
      ticks += 1;
      cancel = pacer.next(step);
    };
    // Paused at once, before the first frame is drawn; moved from the next tick on.
    step(performance.now());
    return () => cancel();
  }, [root, moving, everyTicks, pacer]);
}
