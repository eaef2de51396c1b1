// Build settings of the user interface (Vite environment variables). The local profile (every
// mode but "production": `make run`, `make test`, the dev server, Vitest) falls back to the local
// service stack, the Firebase Auth emulator and the demo project; a release build (mode
// "production", `npm run build:release`) has no such fallback and takes its Firebase settings
// from ui/.env.production.local or VITE_* variables, checked by scripts/check-release-settings.mjs.
import { serviceAddresses } from "./serviceAddresses";

function setting(value: string | undefined, fallback: string): string {
  return value === undefined ? fallback : value;
}

const env = import.meta.env;
const services = serviceAddresses(env);

// The local profile's sign-in values. The mode is fixed when the bundle is built, so a release
// bundle does not even carry these texts.
const localSignIn =
  import.meta.env.MODE === "production"
    ? {
        authDomain: "",
        projectId: "",
        storageBucket: "",
        messagingSenderId: "",
        appId: "",
        authEmulatorUrl: "",
      }
    : {
        authDomain: "demo-kavun.firebaseapp.com",
        projectId: "demo-kavun",
        storageBucket: "demo-kavun.appspot.com",
        messagingSenderId: "0000000000000",
        appId: "1:0000000000000:web:0000000000000000000000",
        authEmulatorUrl: "http://127.0.0.1:9099",
      };

export const settings = {
  musicApiBase: services.music,
  communityApiBase: services.community,
  firebase: {
    apiKey: setting(env.VITE_FIREBASE_API_KEY, ""),
    authDomain: setting(env.VITE_FIREBASE_AUTH_DOMAIN, localSignIn.authDomain),
    projectId: setting(env.VITE_FIREBASE_PROJECT_ID, localSignIn.projectId),
    storageBucket: setting(env.VITE_FIREBASE_STORAGE_BUCKET, localSignIn.storageBucket),
    messagingSenderId: setting(env.VITE_FIREBASE_MESSAGING_SENDER_ID, localSignIn.messagingSenderId),
    appId: setting(env.VITE_FIREBASE_APP_ID, localSignIn.appId),
    measurementId: setting(env.VITE_FIREBASE_MEASUREMENT_ID, ""),
  },
  /** Empty text means the real Firebase service; otherwise the Auth emulator's address. */
  firebaseAuthEmulatorUrl: setting(env.VITE_FIREBASE_AUTH_EMULATOR_URL, localSignIn.authEmulatorUrl),
  support: {
    bankName: setting(env.VITE_SUPPORT_BANK_NAME, "Vietcombank"),
    accountNumber: setting(env.VITE_SUPPORT_ACCOUNT_NUMBER, "0000000000"),
    accountName: setting(env.VITE_SUPPORT_ACCOUNT_NAME, "KAVUN MUSIC"),
    usdtAddress: setting(env.VITE_SUPPORT_USDT_ADDRESS, "0x0000000000000000000000000000000000000000"),
  },
} as const;
