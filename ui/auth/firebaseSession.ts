// The page's one Firebase app and auth instance, created when this module is first imported.
// Only `firebase.ts` imports it, and only dynamically: the sign-in library stays out of the
// first screen's script and is parsed after the first paint.
import { initializeApp } from "firebase/app";
import {
  GoogleAuthProvider,
  browserLocalPersistence,
  browserPopupRedirectResolver,
  browserSessionPersistence,
  connectAuthEmulator,
  indexedDBLocalPersistence,
  initializeAuth,
  setPersistence,
} from "firebase/auth";
import { isDesktopHost } from "../shared/host/bridge";
import { settings } from "../shared/settings";
import { firebaseOptions } from "./firebaseConfig";

const options = firebaseOptions(settings.firebase);

export const firebaseApp = initializeApp(options);

// Firebase's defaults, except that inside the desktop host no popup helper is set up: sign-in
// goes through the system browser there, and the helper would load a remote Google script.
export const zemoraAuth = initializeAuth(firebaseApp, {
  persistence: [indexedDBLocalPersistence, browserLocalPersistence, browserSessionPersistence],
  popupRedirectResolver: isDesktopHost() ? undefined : browserPopupRedirectResolver,
});

if (settings.firebaseAuthEmulatorUrl !== "") {
  connectAuthEmulator(zemoraAuth, settings.firebaseAuthEmulatorUrl, { disableWarnings: true });
}

/** Settles once the session is kept in local storage (or the default persistence stays). */
export const persistenceReady: Promise<void> = setPersistence(zemoraAuth, browserLocalPersistence).catch(
  (error: unknown) => {
    console.error("[Zemora] setPersistence failed, using default:", error);
  },
);

export const googleProvider = new GoogleAuthProvider();
googleProvider.addScope("email");
googleProvider.addScope("profile");
googleProvider.setCustomParameters({ prompt: "select_account" });

// Analytics starts a little after the page, and never breaks it. Without a measurement id the
// library would fetch one from the network and inject a remote tag script, so it is only
// started when the build names one.
setTimeout(() => {
  if (!options.measurementId) return;
  import("firebase/analytics")
    .then(({ getAnalytics }) => getAnalytics(firebaseApp))
    .catch(() => {});
}, 100);

// The auth functions the rest of the folder calls, so that they come with the same chunk.
export { GoogleAuthProvider, onAuthStateChanged, signInWithCredential, signInWithPopup, signOut } from "firebase/auth";
