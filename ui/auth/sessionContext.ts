import { createContext, useContext } from "react";
import type { User } from "firebase/auth";

export interface ZemoraSession {
  user: User | null;
  isLoading: boolean;
  signIn(): Promise<void>;
  signOut(): Promise<void>;
}

export const SessionContext = createContext<ZemoraSession | null>(null);

export function useZemoraAuth(): ZemoraSession {
  const session = useContext(SessionContext);
  if (!session) throw new Error("useZemoraAuth must be used within a ZemoraAuthProvider");
  return session;
}
