// The update button's state and the rules that move it.

// "viaPackageManager": a newer version exists, but the system's package manager installed this
// copy and installs its updates too, so the button only says so.
export type UpdateStatus = "checking" | "upToDate" | "available" | "viaPackageManager";

export interface UpdateState {
  status: UpdateStatus;
  version: string;
  installing: boolean;
}

export const INITIAL_UPDATE_STATE: UpdateState = { status: "checking", version: "", installing: false };

/** Any answer but {available: true, version: non-empty} counts as up to date. */
export function stateFromCheck(answer: unknown): UpdateState {
  if (answer !== null && typeof answer === "object") {
    const { available, version, packageManaged } = answer as {
      available?: unknown;
      version?: unknown;
      packageManaged?: unknown;
    };
    if (available === true && typeof version === "string" && version !== "") {
      const status = packageManaged === true ? "viaPackageManager" : "available";
      return { status, version, installing: false };
    }
  }
  return { status: "upToDate", version: "", installing: false };
}
