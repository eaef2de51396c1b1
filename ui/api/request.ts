// The one way both service clients talk to their service: JSON bodies, an optional bearer
// token, and a failure text taken from the reply when the service gives one.
import { pageTokenGuard, type TokenGuard } from "./localServiceGuard";
import { failureMessage, successJson } from "./replies";

export type Method = "GET" | "POST" | "PATCH" | "DELETE";

/** The reply member that carries the failure text: the music service says "detail", the community service "error". */
export type FailureMember = "detail" | "error";

export interface ServiceRequests {
  /** Sends the request; any answer, success or not, is returned as it came. */
  send(method: Method, url: string, token: string | null, body?: unknown): Promise<Response>;
  /** Sends the request and reads a success reply as JSON; a failure throws the reply's text or the fallback. */
  call(method: Method, url: string, token: string | null, fallback: string, body?: unknown): Promise<unknown>;
}

export function createServiceRequests(
  http: typeof fetch,
  failureMember: FailureMember,
  guard: TokenGuard = pageTokenGuard(),
): ServiceRequests {
  async function send(method: Method, url: string, token: string | null, body?: unknown): Promise<Response> {
    const headers: Record<string, string> = {};
    if (token !== null) {
      await guard(url);
      headers.Authorization = "Bearer " + token;
    }
    if (body !== undefined) headers["Content-Type"] = "application/json";
    return http(url, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  }

  async function call(method: Method, url: string, token: string | null, fallback: string, body?: unknown) {
    const response = await send(method, url, token, body);
    if (!response.ok) throw new Error(await failureMessage(response, failureMember, fallback));
    return successJson(response);
  }

  return { send, call };
}

/** The page's fetch, called late so a test or the page can replace it after the client is made. */
export function pageFetch(options: { fetch?: typeof fetch }): typeof fetch {
  return options.fetch ?? ((input, init) => fetch(input, init));
}
