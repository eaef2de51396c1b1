// The floating embedded players of the feed (YouTube and Facebook), mounted once beside it.
import { useCardBox } from "./useCardBox";
import { useEmbeddedPlayers } from "./useEmbeddedPlayers";
import { FacebookFloatingPlayer } from "./FacebookFloatingPlayer";
import { YoutubeFloatingPlayer } from "./YoutubeFloatingPlayer";

export function VideoPlayers() {
  const players = useEmbeddedPlayers();
  const cardBox = useCardBox();
  return (
    <>
      <YoutubeFloatingPlayer players={players} cardBox={cardBox} />
      <FacebookFloatingPlayer players={players} cardBox={cardBox} />
    </>
  );
}
