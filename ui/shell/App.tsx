import { BrowserRouter, Route, Routes } from "react-router";
import { DesktopAuthPage } from "../auth/DesktopAuthPage";
import { AppProviders } from "./AppProviders";
import { HomeRoute } from "./routes/HomeRoute";
import { NotFoundPage } from "./routes/NotFoundPage";
import { PrivacyPage } from "./routes/PrivacyPage";

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<HomeRoute />} />
      <Route path="/desktop-auth" element={<DesktopAuthPage />} />
      <Route path="/privacy" element={<PrivacyPage />} />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}

export function App() {
  return (
    <BrowserRouter>
      <AppProviders>
        <AppRoutes />
      </AppProviders>
    </BrowserRouter>
  );
}
