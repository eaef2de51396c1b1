// A group of timers that can be cancelled together (one activation of a player).

export interface TimerGroup {
  after(ms: number, work: () => void): () => void;
  every(ms: number, work: () => void): () => void;
  cancelAll(): void;
}

export function createTimerGroup(): TimerGroup {
  const cancels = new Set<() => void>();
  const track = (cancel: () => void) => {
    cancels.add(cancel);
    return () => {
      cancel();
      cancels.delete(cancel);
    };
  };
  return {
    after(ms, work) {
      const cancel = track(() => clearTimeout(timer));
      const timer = setTimeout(() => {
        cancels.delete(cancel);
        work();
      }, ms);
      return cancel;
    },
    every(ms, work) {
      const timer = setInterval(work, ms);
      return track(() => clearInterval(timer));
    },
    cancelAll() {
      for (const cancel of [...cancels]) cancel();
      cancels.clear();
    },
  };
}
