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

/** A reply member that should be a list: anything else counts as an empty list. */
export function listOf(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === "object" && !Array.isArray(value);

/** A count the service gave: a finite number above 0, else 0. */
export function countOf(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;
}

/** Play counts by track id: numbers only (other entries are left out). */
export function playCountsOf(value: unknown): Record<string, number> {
  if (!isRecord(value)) return {};
  const counts: Record<string, number> = {};
  for (const [id, count] of Object.entries(value)) if (typeof count === "number" && Number.isFinite(count)) counts[id] = count;
  return counts;
}

/** Like states by channel key: the count a number (else 0), "liked" true or false; non-objects left out. */
export function likeStatesOf(value: unknown): Record<string, { totalLikes: number; hasLiked: boolean }> {
  if (!isRecord(value)) return {};
  const states: Record<string, { totalLikes: number; hasLiked: boolean }> = {};
  for (const [key, state] of Object.entries(value)) {
    if (isRecord(state)) states[key] = { totalLikes: countOf(state.totalLikes), hasLiked: state.hasLiked === true };
  }
  return states;
}
