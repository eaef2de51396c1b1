// The update button's state and the rules that move it.

export type UpdateStatus = "checking" | "upToDate" | "available";

export interface UpdateState {
  status: UpdateStatus;
  version: string;
  installing: boolean;
}

export const INITIAL_UPDATE_STATE: UpdateState = { status: "checking", version: "", installing: false };

/** Any answer but {available: true, version: non-empty} counts as up to date. */
export function stateFromCheck(answer: unknown): UpdateState {
  if (answer !== null && typeof answer === "object") {
    const { available, version } = answer as { available?: unknown; version?: unknown };
    if (available === true && typeof version === "string" && version !== "") {
      return { status: "available", version, installing: false };
    }
  }
  return { status: "upToDate", version: "", installing: false };
}
