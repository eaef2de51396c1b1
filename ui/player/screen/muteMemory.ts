// The volume a card's mute button gives back: the last volume above 0.

/** A card starts by remembering the volume it was created with, or full volume for 0. */
export function initialRememberedVolume(volume: number): number {
  return volume > 0 ? volume : 1;
}

/** Muting remembers the volume and sets 0; unmuting restores the remembered volume. */
export function toggleMute(volume: number, remembered: number): { volume: number; remembered: number } {
  return volume === 0 ? { volume: remembered, remembered } : { volume: 0, remembered: volume };
}

/** A slider value above 0 becomes the remembered volume; 0 keeps the previous one. */
export function rememberSliderVolume(value: number, remembered: number): number {
  return value > 0 ? value : remembered;
}
