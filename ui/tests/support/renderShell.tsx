import type { ReactNode } from "react";
import { render } from "@testing-library/react";
import { SessionContext, type ZemoraSession } from "../../auth/sessionContext";
import { LanguageProvider } from "../../shell/language/LanguageProvider";
import { ThemeProvider } from "../../shell/theme/ThemeProvider";

export function fakeSession(overrides: Partial<ZemoraSession> = {}): ZemoraSession {
  return { user: null, isLoading: false, signIn: async () => {}, signOut: async () => {}, ...overrides };
}

/** Renders under the theme and language providers with a stand-in session. */
export function renderWithShell(ui: ReactNode, session: ZemoraSession = fakeSession()) {
  return render(
    <ThemeProvider>
      <LanguageProvider>
        <SessionContext.Provider value={session}>{ui}</SessionContext.Provider>
      </LanguageProvider>
    </ThemeProvider>,
  );
}
