/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_MUSIC_API_BASE?: string;
  readonly VITE_COMMUNITY_API_BASE?: string;
  readonly VITE_FIREBASE_API_KEY?: string;
  readonly VITE_FIREBASE_AUTH_DOMAIN?: string;
  readonly VITE_FIREBASE_PROJECT_ID?: string;
  readonly VITE_FIREBASE_STORAGE_BUCKET?: string;
  readonly VITE_FIREBASE_MESSAGING_SENDER_ID?: string;
  readonly VITE_FIREBASE_APP_ID?: string;
  readonly VITE_FIREBASE_MEASUREMENT_ID?: string;
  readonly VITE_FIREBASE_AUTH_EMULATOR_URL?: string;
  readonly VITE_SUPPORT_BANK_NAME?: string;
  readonly VITE_SUPPORT_ACCOUNT_NUMBER?: string;
  readonly VITE_SUPPORT_ACCOUNT_NAME?: string;
  readonly VITE_SUPPORT_USDT_ADDRESS?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
