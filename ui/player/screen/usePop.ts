// A symbol that pops up over the record for a moment after a click.
import { useCallback, useEffect, useRef, useState } from "react";

export type PopSymbol = "play" | "pause";

/** The symbol shown, with a serial number so a repeated symbol restarts its animation. */
export interface Pop {
  symbol: PopSymbol;
  serial: number;
}

const POP_MS = 800;

export function usePop(): [Pop | null, (symbol: PopSymbol) => void] {
  const [pop, setPop] = useState<Pop | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const show = useCallback((symbol: PopSymbol) => {
    clearTimeout(timer.current);
    setPop((previous) => ({ symbol, serial: (previous?.serial ?? 0) + 1 }));
    timer.current = setTimeout(() => setPop(null), POP_MS);
  }, []);

  return [pop, show];
}
