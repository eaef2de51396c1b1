import PlayerScreen from "./PlayerScreen";

/** The reduced touch layout; never shown inside the desktop host. */
export default function TouchLayout() {
  return <PlayerScreen />;
}
