import { PlayerEngine } from "./engine/PlayerEngine";
import { PlayerLayout } from "./screen/PlayerLayout";

/** The main screen: the playback engine and the feed it plays. */
export default function PlayerScreen() {
  return (
    <PlayerEngine>
      <PlayerLayout />
    </PlayerEngine>
  );
}
