import type { ReactNode } from "react";
import { ZemoraAuthProvider } from "../auth/ZemoraAuthProvider";
import { LanguageProvider } from "./language/LanguageProvider";
import { ThemeProvider } from "./theme/ThemeProvider";

/** Every route gets the theme, the language and the sign-in session, in that order. */
export function AppProviders({ children }: { children: ReactNode }) {
  return (
    <ThemeProvider>
      <LanguageProvider>
        <ZemoraAuthProvider>{children}</ZemoraAuthProvider>
      </LanguageProvider>
    </ThemeProvider>
  );
}
