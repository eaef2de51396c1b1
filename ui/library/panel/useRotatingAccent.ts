// The panel's accent: the chosen one, or, when the user chose none, the next accent of the
// palette every 60 seconds.
import { useEffect, useState } from "react";
import { ACCENTS } from "../../shared/theme/accents";
import { ACCENT_STEP_MS, nextAccentIndex } from "./panelRules";

export function useRotatingAccent(chosen: number | null): number {
  const [rotating, setRotating] = useState(0);
  useEffect(() => {
    if (chosen !== null) return;
    const timer = setInterval(() => setRotating((index) => nextAccentIndex(index, ACCENTS.length)), ACCENT_STEP_MS);
    return () => clearInterval(timer);
  }, [chosen]);
  return chosen ?? rotating;
}
