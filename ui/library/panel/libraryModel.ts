// Everything the library panel holds for its lifetime, as plain modules with stores; created
// once per panel.
import { createChannelsModel } from "../channels/channelsModel";
import { createLinkModel } from "../links/linkModel";
import { createImportModel } from "../local/importModel";
import { createPlaylistsModel } from "../playlists/playlistsModel";
import { createTrackMenuModel } from "../playlists/trackMenuModel";
import { createSearchModel } from "../search/searchModel";
import { createDialogModel } from "./dialogModel";
import { createFrameModel } from "./frameModel";
import { createHoverModel } from "./hoverModel";
import type { LibraryServices } from "./libraryServices";
import { firstTab } from "./panelRules";

export function createLibraryModel(services: LibraryServices) {
  const channels = createChannelsModel(services);
  const playlists = createPlaylistsModel(services, {
    published: (list, channelId) => channels.replaceCommunity(list, channelId),
    unpublished: (channelId) => channels.removeCommunity(channelId),
  });
  return {
    frame: createFrameModel(firstTab(services.storage)),
    channels,
    playlists,
    imports: createImportModel(services, playlists),
    search: createSearchModel(services),
    links: createLinkModel(),
    dialogs: createDialogModel(),
    hover: createHoverModel(),
    trackMenu: createTrackMenuModel(),
  };
}

export type LibraryModel = ReturnType<typeof createLibraryModel>;
