// Build settings of the user interface (Vite environment variables) with local defaults,
// so a plain build talks to the local service stack and the Firebase Auth emulator.

function setting(value: string | undefined, fallback: string): string {
  return value === undefined ? fallback : value;
}

function withoutTrailingSlash(address: string): string {
  return address.replace(/\/+$/, "");
}

const env = import.meta.env;

export const settings = {
  musicApiBase: withoutTrailingSlash(setting(env.VITE_MUSIC_API_BASE, "http://127.0.0.1:8787")),
  communityApiBase: withoutTrailingSlash(setting(env.VITE_COMMUNITY_API_BASE, "http://127.0.0.1:8787")),
  firebase: {
    apiKey: setting(env.VITE_FIREBASE_API_KEY, ""),
    authDomain: setting(env.VITE_FIREBASE_AUTH_DOMAIN, "demo-kavun.firebaseapp.com"),
    projectId: setting(env.VITE_FIREBASE_PROJECT_ID, "demo-kavun"),
    storageBucket: setting(env.VITE_FIREBASE_STORAGE_BUCKET, "demo-kavun.appspot.com"),
    messagingSenderId: setting(env.VITE_FIREBASE_MESSAGING_SENDER_ID, "0000000000000"),
    appId: setting(env.VITE_FIREBASE_APP_ID, "1:0000000000000:web:0000000000000000000000"),
    measurementId: setting(env.VITE_FIREBASE_MEASUREMENT_ID, ""),
  },
  /** Empty text means the real Firebase service; otherwise the Auth emulator's address. */
  firebaseAuthEmulatorUrl: setting(env.VITE_FIREBASE_AUTH_EMULATOR_URL, "http://127.0.0.1:9099"),
  support: {
    bankName: setting(env.VITE_SUPPORT_BANK_NAME, "Vietcombank"),
    accountNumber: setting(env.VITE_SUPPORT_ACCOUNT_NUMBER, "0000000000"),
    accountName: setting(env.VITE_SUPPORT_ACCOUNT_NAME, "KAVUN MUSIC"),
    usdtAddress: setting(env.VITE_SUPPORT_USDT_ADDRESS, "0x0000000000000000000000000000000000000000"),
  },
} as const;
