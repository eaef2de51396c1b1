// The page's fetch with a hand on it: every request is recorded ("METHOD /path"), and requests
// a test names are held until it lets them go, so a test can act while they are in flight.
import { assetAwareFetch } from "./renderLibrary";

export interface GatedFetch {
  fetch: typeof fetch;
  /** "METHOD /path" of every request sent, in order (the query left out). */
  sent: string[];
  /** Holds the next requests for which `matches` is true; resolves each release in turn. */
  hold(matches: (request: string) => boolean): { released: Promise<void>; arrived: Promise<void>; release(): void };
  /** Requests of `request` that have been sent and not answered yet. */
  inFlight(request: string): number;
}

export function gatedFetch(): GatedFetch {
  const sent: string[] = [];
  const flying = new Map<string, number>();
  const gates: Array<{ matches: (request: string) => boolean; open: Promise<void>; arrive: () => void }> = [];
  const gated: GatedFetch = {
    sent,
    fetch: async (input, init) => {
      const url = String(input instanceof Request ? input.url : input);
      const method = init?.method ?? "GET";
      const path = url.startsWith("asset:") ? url : new URL(url).pathname;
      const request = `${method} ${path}`;
      sent.push(request);
      flying.set(request, (flying.get(request) ?? 0) + 1);
      try {
        const gate = gates.findIndex((g) => g.matches(request));
        if (gate >= 0) {
          const [{ open, arrive }] = gates.splice(gate, 1);
          arrive();
          await open;
        }
        return await assetAwareFetch(input, init);
      } finally {
        flying.set(request, (flying.get(request) ?? 1) - 1);
      }
    },
    hold(matches) {
      let release = () => {};
      let arrive = () => {};
      const open = new Promise<void>((r) => (release = r));
      const arrived = new Promise<void>((r) => (arrive = r));
      gates.push({ matches, open, arrive });
      return { released: open, arrived, release: () => release() };
    },
    inFlight: (request) => flying.get(request) ?? 0,
  };
  return gated;
}
