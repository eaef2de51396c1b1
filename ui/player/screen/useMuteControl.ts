// The card's mute button and volume slider, with the volume the button gives back.
import { useState } from "react";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { initialRememberedVolume, rememberSliderVolume, toggleMute } from "./muteMemory";

export function useMuteControl(): { volume: number; toggleMute(): void; slide(value: number): void } {
  const volume = usePlayerState((s) => s.volume);
  const actions = usePlayerActions();
  const [remembered, setRemembered] = useState(() => initialRememberedVolume(volume));

  return {
    volume,
    toggleMute() {
      const next = toggleMute(volume, remembered);
      setRemembered(next.remembered);
      actions.setVolume(next.volume);
    },
    slide(value) {
      setRemembered((previous) => rememberSliderVolume(value, previous));
      actions.setVolume(value);
    },
  };
}
