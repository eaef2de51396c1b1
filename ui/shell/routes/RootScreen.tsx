import { Suspense, lazy, useEffect, useState } from "react";
import { TitleBar } from "../titlebar/TitleBar";
import { isTouchDevice } from "./device";

const PlayerScreen = lazy(() => import("../../player/PlayerScreen"));
const TouchLayout = lazy(() => import("../../player/TouchLayout"));

type Layout = "undecided" | "desktop" | "touch";

export default function RootScreen() {
  const [layout, setLayout] = useState<Layout>("undecided");

  useEffect(() => {
    // Decided after mount: nothing about the device is known before the page runs.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setLayout(isTouchDevice(navigator.maxTouchPoints ?? 0, navigator.userAgent) ? "touch" : "desktop");
  }, []);

  if (layout === "undecided") return null;
  return (
    <div className="flex h-screen w-screen flex-col overflow-hidden bg-[#06060f]">
      <div className="h-[72px] shrink-0">
        <div data-kavun-drag-region className="h-7" />
        <TitleBar />
      </div>
      <main className="relative min-h-0 flex-1">
        <Suspense fallback={null}>{layout === "desktop" ? <PlayerScreen /> : <TouchLayout />}</Suspense>
      </main>
    </div>
  );
}
