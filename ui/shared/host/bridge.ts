// Page side of the bridge to the desktop host: named commands with a JSON argument object,
// host events, and conversion of file paths into "asset" URLs.

interface HostMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<string>;
}

interface HostWindow {
  __DESKTOP_HOST__?: boolean;
  webkit?: { messageHandlers?: { kavun?: HostMessageHandler } };
}

export const HOST_EVENT = "kavun:host-event";

function hostWindow(): HostWindow | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as HostWindow);
}

function messageHandler(): HostMessageHandler | undefined {
  return hostWindow()?.webkit?.messageHandlers?.kavun;
}

/** True when the host's initialisation script marked the page. */
export function hasDesktopFlag(): boolean {
  return hostWindow()?.__DESKTOP_HOST__ === true;
}

/** True when the host's message handler (the bridge object) is present. */
export function hasBridgeObject(): boolean {
  return messageHandler() !== undefined;
}

/** The page runs inside the desktop host when either marker is present. */
export function isDesktopHost(): boolean {
  return hasDesktopFlag() || hasBridgeObject();
}

function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** Reads the host's JSON envelope: {"ok": result} or {"error": text}. */
export function unwrapEnvelope<T>(envelope: string): T {
  let parsed: unknown;
  try {
    parsed = JSON.parse(envelope);
  } catch {
    throw `Invalid reply from host: ${envelope}`;
  }
  if (parsed !== null && typeof parsed === "object") {
    const record = parsed as Record<string, unknown>;
    if ("error" in record) throw errorText(record.error);
    if ("ok" in record) return record.ok as T;
  }
  throw `Invalid reply from host: ${envelope}`;
}

/**
 * Calls a host command. Resolves with its result; rejects with the host's error text
 * (a plain string), as every caller shows that text as it is.
 */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = messageHandler();
  if (!handler) throw `Command ${cmd} not available outside the desktop host`;
  let envelope: string;
  try {
    envelope = await handler.postMessage({ cmd, args });
  } catch (error) {
    throw errorText(error);
  }
  return unwrapEnvelope<T>(envelope);
}

interface HostEventDetail {
  event: string;
  payload: unknown;
}

/** Subscribes to one host event; returns the function that unsubscribes. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  const target = hostWindow() as unknown as Window | undefined;
  if (!target) return () => {};
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<HostEventDetail>).detail;
    if (detail && detail.event === event) handler(detail.payload as T);
  };
  target.addEventListener(HOST_EVENT, onEvent);
  return () => target.removeEventListener(HOST_EVENT, onEvent);
}

/** The URL under which the host serves a local file ("/" is encoded too). */
export function convertFileSrc(path: string, protocol = "asset"): string {
  return `${protocol}://localhost/${encodeURIComponent(path)}`;
}

/** Asks the host to start moving the window; failures do not matter to the caller. */
export function startWindowDrag(): void {
  if (!hasBridgeObject()) return;
  invoke("window.start_drag").catch(() => {});
}
