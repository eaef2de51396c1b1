import { Suspense, lazy } from "react";
import { CrashBoundary } from "./CrashBoundary";

// The main screen's code loads on demand, on the client only.
const RootScreen = lazy(() => import("./RootScreen"));

export function HomeRoute() {
  return (
    <CrashBoundary>
      <Suspense fallback={null}>
        <RootScreen />
      </Suspense>
    </CrashBoundary>
  );
}
