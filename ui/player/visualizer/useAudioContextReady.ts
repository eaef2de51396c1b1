import { useEffect, useState } from "react";
import { AUDIO_CTX_READY_EVENT, isSharedContextRunning } from "./audioContext";

/** True once the shared audio context runs; a strip mounted before that waits for "audioCtxReady". */
export function useAudioContextReady(): boolean {
  const [ready, setReady] = useState(isSharedContextRunning);
  useEffect(() => {
    if (ready) return;
    const onReady = () => {
      if (isSharedContextRunning()) setReady(true);
    };
    window.addEventListener(AUDIO_CTX_READY_EVENT, onReady);
    // The context may have started between the first render and this subscription.
    onReady();
    return () => window.removeEventListener(AUDIO_CTX_READY_EVENT, onReady);
  }, [ready]);
  return ready;
}
