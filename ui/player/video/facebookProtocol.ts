// The end of a Facebook video as its plugin frame reports it: the message (text, or an object
// turned into JSON text) names the end in one of the plugin's spellings.

export const FACEBOOK_END_PATTERN = /video[_:]end|finished.?playing|playback.?end|video.?ended/i;

export function isFacebookEndMessage(data: unknown): boolean {
  let text: string;
  if (typeof data === "string") {
    text = data;
  } else {
    try {
      text = JSON.stringify(data) ?? "";
    } catch {
      return false;
    }
  }
  return FACEBOOK_END_PATTERN.test(text);
}
