// The in-card TikTok player cannot report its end: a slide with a known duration above 10 s
// ends by a timer of duration + 3 s, fades out and hands over; shorter ones stay until the user
// moves on.
import { useEffect, useState } from "react";
import { usePlayerActions, usePlayerVideoHooks } from "../engine/PlayerContext";
import { FADE_MS, tiktokEndTimerMs } from "./timing";
import { createTimerGroup } from "./timers";

/** Whether the player fades out (its end was reached). */
export function useTikTokEnd(tiktokId: string, durationSec: number): boolean {
  const actions = usePlayerActions();
  const hooks = usePlayerVideoHooks();
  // The end belongs to one activation: a new id or duration starts over.
  const [ended, setEnded] = useState<string | null>(null);
  const activation = `${tiktokId}\u0000${durationSec}`;

  useEffect(() => {
    const delay = tiktokEndTimerMs(durationSec);
    if (delay === null) return;
    const timers = createTimerGroup();
    timers.after(delay, () => {
      setEnded(activation);
      timers.after(FADE_MS, () => {
        hooks.requestFadeIn();
        actions.advance();
      });
    });
    return () => timers.cancelAll();
  }, [actions, hooks, activation, durationSec]);

  return ended === activation;
}
