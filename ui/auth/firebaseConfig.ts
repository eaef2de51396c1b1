import type { FirebaseOptions } from "firebase/app";

export interface FirebaseSettings {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

/** An empty API key starts the app with "__placeholder__"; an absent measurement id is left out. */
export function firebaseOptions(s: FirebaseSettings): FirebaseOptions {
  const options: FirebaseOptions = {
    apiKey: s.apiKey === "" ? "__placeholder__" : s.apiKey,
    authDomain: s.authDomain,
    projectId: s.projectId,
    storageBucket: s.storageBucket,
    messagingSenderId: s.messagingSenderId,
    appId: s.appId,
  };
  if (s.measurementId !== "") options.measurementId = s.measurementId;
  return options;
}
