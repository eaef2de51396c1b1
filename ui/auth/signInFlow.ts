// The two sign-in paths: the desktop host runs Google's flow in the system browser and later
// navigates to "/desktop-auth"; an ordinary browser uses Firebase's popup.
import type { User, UserCredential } from "firebase/auth";
import { hasBridgeObject, hasDesktopFlag, invoke } from "../shared/host/bridge";
import { desktopSignInAlert, popupSignInAlert } from "./signInAlert";

export const DESKTOP_SIGN_IN_TIMEOUT_MS = 90_000;

export interface SignInHooks {
  setLoading(loading: boolean): void;
  isLoading(): boolean;
  setUser(user: User): void;
  alert(text: string): void;
  setTimer(callback: () => void, ms: number): void;
}

/** `popup` runs Firebase's popup sign-in; the desktop path never calls it. */
export async function runSignIn(popup: () => Promise<UserCredential>, hooks: SignInHooks): Promise<void> {
  hooks.setLoading(true);
  const flag = hasDesktopFlag();
  const bridge = hasBridgeObject();
  const desktop = flag || bridge;
  console.log(`🔐 signIn called. desktop=${desktop} (__DESKTOP_HOST__=${flag}, bridge=${bridge})`);

  if (desktop) {
    console.log("🔐 Desktop path: invoking open_google_auth");
    try {
      await invoke("open_google_auth");
      console.log("✅ open_google_auth invoked — system browser should open");
      hooks.setTimer(() => {
        if (!hooks.isLoading()) return;
        console.warn("⏱ Desktop OAuth timeout — resetting loading state");
        hooks.setLoading(false);
      }, DESKTOP_SIGN_IN_TIMEOUT_MS);
    } catch (error) {
      console.error("❌ invoke open_google_auth failed:", error);
      hooks.alert(desktopSignInAlert(error));
      hooks.setLoading(false);
    }
    return;
  }

  console.log("🌐 Web path: using signInWithPopup");
  try {
    const result = await popup();
    console.log("✅ Sign-in successful:", result.user);
    hooks.setUser(result.user);
  } catch (error) {
    console.error("❌ Sign-in failed:", error);
    hooks.alert(popupSignInAlert(error));
    throw error;
  } finally {
    hooks.setLoading(false);
  }
}
