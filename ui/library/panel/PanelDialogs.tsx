import { AllChannelsDialog } from "../channels/AllChannelsDialog";
import { CreateChannelDialog } from "../channels/CreateChannelDialog";
import { ReportDialog } from "../channels/ReportDialog";
import { AddToPlaylistDialog } from "../playlists/AddToPlaylistDialog";
import { DeletePlaylistDialog } from "../playlists/DeletePlaylistDialog";
import { PublishDialog } from "../playlists/PublishDialog";
import { useLibrary, useSlice } from "./libraryContext";

/** The one open dialog of the panel. */
export function PanelDialogs() {
  const { model } = useLibrary();
  const dialog = useSlice(model.dialogs.store, (s) => s.dialog);
  switch (dialog.kind) {
    case "allChannels":
      return <AllChannelsDialog />;
    case "createChannel":
      return <CreateChannelDialog />;
    case "report":
      return <ReportDialog key={dialog.channel.id} channel={dialog.channel} />;
    case "addToPlaylist":
      return <AddToPlaylistDialog dialog={dialog} />;
    case "deletePlaylist":
      return <DeletePlaylistDialog playlist={dialog.playlist} />;
    case "publish":
      return <PublishDialog key={dialog.playlist.id} playlist={dialog.playlist} />;
    default:
      return null;
  }
}
