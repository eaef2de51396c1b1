import { useCallback, useEffect, useRef, useState } from "react";
import { hasDesktopFlag, invoke } from "../../shared/host/bridge";
import { INITIAL_UPDATE_STATE, stateFromCheck, type UpdateState } from "./updateState";

// One check per page load, shared by every mount of the button.
let checkOnce: Promise<UpdateState> | null = null;

function checkForUpdates(): Promise<UpdateState> {
  if (!checkOnce) {
    checkOnce = hasDesktopFlag()
      ? invoke("check_for_updates").then(stateFromCheck, () => stateFromCheck(null))
      : Promise.resolve(stateFromCheck(null));
  }
  return checkOnce;
}

export function useUpdateCheck(): { state: UpdateState; install(): void } {
  const [state, setState] = useState<UpdateState>(INITIAL_UPDATE_STATE);
  const installing = useRef(false);

  useEffect(() => {
    let active = true;
    checkForUpdates().then((checked) => {
      if (active) setState(checked);
    });
    return () => {
      active = false;
    };
  }, []);

  const install = useCallback(() => {
    if (installing.current) return;
    installing.current = true;
    setState((s) => ({ ...s, installing: true }));
    // A successful install restarts the application, so only a failure comes back here.
    invoke("download_and_install_update").catch((error: unknown) => {
      console.error("Update install failed:", error);
      installing.current = false;
      setState((s) => ({ ...s, installing: false }));
    });
  }, []);

  return { state, install };
}
