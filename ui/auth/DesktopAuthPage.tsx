import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { loadFirebase } from "./firebase";
import { parseDesktopAuthFragment, type DesktopAuthOutcome } from "./desktopAuthFragment";
import "./desktop-auth.css";

export const RETURN_HOME_DELAY_MS = 800;

type PageState = { kind: "loading"; email: string } | { kind: "success" } | { kind: "error"; message: string };

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function initialState(outcome: DesktopAuthOutcome): PageState {
  if (outcome.kind === "error") return { kind: "error", message: outcome.message };
  return { kind: "loading", email: outcome.kind === "tokens" ? outcome.email : "" };
}

/** Completes a desktop sign-in from the tokens the host put in the URL fragment. */
export function DesktopAuthPage() {
  const navigate = useNavigate();
  // The fragment is read once, when the page opens.
  const [outcome] = useState(() => parseDesktopAuthFragment(window.location.hash));
  const [state, setState] = useState<PageState>(() => initialState(outcome));

  useEffect(() => {
    let cancelled = false;
    let homeTimer: ReturnType<typeof setTimeout> | undefined;
    if (outcome.kind === "empty") {
      navigate("/", { replace: true });
      return;
    }
    if (outcome.kind === "error") return;
    // The tokens leave the address bar and the history before anything else happens.
    window.history.replaceState(window.history.state, "", "/desktop-auth");
    (async () => {
      try {
        const firebase = await loadFirebase();
        await firebase.persistenceReady;
        const credential = firebase.GoogleAuthProvider.credential(outcome.idToken, outcome.accessToken);
        const result = await firebase.signInWithCredential(firebase.zemoraAuth, credential);
        if (cancelled) return;
        console.log("✅ [desktop-auth] signInWithCredential success:", result.user.email);
        setState({ kind: "success" });
        homeTimer = setTimeout(() => navigate("/", { replace: true }), RETURN_HOME_DELAY_MS);
      } catch (error) {
        const message = errorMessage(error);
        console.error("❌ [desktop-auth] signInWithCredential failed:", message);
        if (!cancelled) setState({ kind: "error", message });
      }
    })();
    return () => {
      cancelled = true;
      if (homeTimer) clearTimeout(homeTimer);
    };
  }, [navigate, outcome]);

  return (
    <div className="desktop-auth" data-state={state.kind}>
      {state.kind === "loading" && (
        <div>
          <div className="desktop-auth__spinner" />
          <h2 className="desktop-auth__heading">Đang đăng nhập...</h2>
          <p className="desktop-auth__line">{state.email ? "Tài khoản: " + state.email : "Đang xử lý..."}</p>
        </div>
      )}
      {state.kind === "success" && (
        <div>
          <div className="desktop-auth__icon">✅</div>
          <h2 className="desktop-auth__heading">Đăng nhập thành công!</h2>
          <p className="desktop-auth__line">Đang chuyển hướng về Kavun Music...</p>
        </div>
      )}
      {state.kind === "error" && (
        <div className="desktop-auth__error-block">
          <div className="desktop-auth__icon">❌</div>
          <h2 className="desktop-auth__heading desktop-auth__heading--error">Đăng nhập thất bại</h2>
          <pre className="desktop-auth__error-text">{state.message}</pre>
          <button type="button" className="desktop-auth__home" onClick={() => navigate("/", { replace: true })}>
            Về trang chủ
          </button>
        </div>
      )}
    </div>
  );
}
