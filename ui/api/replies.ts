// Reading service replies: the JSON body and the service's own failure message.

/** The reply body as JSON, or undefined when it is not JSON. */
export async function jsonOrUndefined(response: Response): Promise<unknown> {
  try {
    return JSON.parse(await response.text());
  } catch {
    return undefined;
  }
}

/** The text of `member` in a JSON failure reply when it is present and not empty, else the fallback. */
export async function failureMessage(response: Response, member: "detail" | "error", fallback: string): Promise<string> {
  const body = await jsonOrUndefined(response);
  if (body !== null && typeof body === "object" && member in body) {
    const value = (body as Record<string, unknown>)[member];
    if (value !== undefined && value !== null && value !== "") {
      return typeof value === "string" ? value : JSON.stringify(value);
    }
  }
  return fallback;
}

/** Reads a success reply as JSON; a body that is not JSON fails with the platform's own error. */
export async function successJson(response: Response): Promise<unknown> {
  return response.json();
}

export function memberOf(body: unknown, member: string): unknown {
  return body !== null && typeof body === "object" ? (body as Record<string, unknown>)[member] : undefined;
}
