// Sign-in tokens go to a local service address (a loopback port, which any program of this
// machine can take while the services are not running) only after the desktop host confirms that
// kavun-services listens there. Remote (https) addresses and pages outside the host go on as
// they are.
import { invoke, isDesktopHost } from "../shared/host/bridge";

export type ServicesHolder = "kavun-services" | "nobody" | "another program";

/** Asks who listens on a loopback port. */
export type AskHolder = (port: number) => Promise<ServicesHolder>;

/** Fails when a token must not go to `url`; resolves when it may. */
export type TokenGuard = (url: string) => Promise<void>;

export const NOT_RUNNING = "Dịch vụ cục bộ chưa chạy · The local services are not running";
export const PORT_TAKEN = "Một chương trình khác giữ cổng của dịch vụ cục bộ · Another program holds the local services' port";

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

/** The port of a plain-http loopback address; null for any other address. */
export function loopbackPort(url: string): number | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  if (parsed.protocol !== "http:" || !LOOPBACK_HOSTS.has(parsed.hostname)) return null;
  return parsed.port === "" ? 80 : Number(parsed.port);
}

export function createTokenGuard(ask: AskHolder | null): TokenGuard {
  return async (url) => {
    const port = loopbackPort(url);
    if (port === null || ask === null) return;
    // Asked before every request that carries a token: the port may change hands at any time.
    const holder = await ask(port).catch(() => "another program" as const);
    if (holder === "kavun-services") return;
    throw new Error(holder === "nobody" ? NOT_RUNNING : PORT_TAKEN);
  };
}

async function askHost(port: number): Promise<ServicesHolder> {
  const reply = await invoke<{ holder?: unknown }>("local_services_holder", { port });
  const holder = reply?.holder;
  return holder === "kavun-services" || holder === "nobody" ? holder : "another program";
}

/** The guard of this page: the host answers inside the desktop program; elsewhere no check. */
export function pageTokenGuard(): TokenGuard {
  return createTokenGuard(isDesktopHost() ? askHost : null);
}
