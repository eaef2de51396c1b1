import { useLanguage } from "../../shared/language/languageContext";
import { DialogFrame } from "../panel/DialogFrame";
import { useLibrary, useSlice } from "../panel/libraryContext";
import { CHANNEL_TEXT } from "./texts";
import { useAllChannels } from "./useAllChannels";

export function AllChannelsDialog() {
  const { t } = useLanguage();
  const { model, props } = useLibrary();
  const users = useSlice(model.channels.store, (s) => s.userChannels);
  const community = useSlice(model.channels.store, (s) => s.community);
  const view = useAllChannels(props.channels, users, community, t(CHANNEL_TEXT.communityChannel));
  const close = () => model.dialogs.close();

  return (
    <DialogFrame title={t(CHANNEL_TEXT.allChannels)} onClose={close}>
      <input
        autoFocus
        type="search"
        value={view.text}
        onChange={(e) => view.search(e.target.value)}
        placeholder={t(CHANNEL_TEXT.searchChannels)}
        className="mb-3 w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm outline-none focus:border-white/30"
      />
      {view.count === 0 ? (
        <p className="py-4 text-center text-sm text-white/60">{t(CHANNEL_TEXT.noResults)}</p>
      ) : (
        <ul data-testid="all-channels-list" className="flex min-h-0 flex-col gap-0.5 overflow-y-auto">
          {view.items.map((entry) => (
            <li key={entry.key}>
              <button
                type="button"
                onClick={() => {
                  props.onSelectChannel(entry.key);
                  close();
                }}
                className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-white/10"
              >
                <span className="size-3 shrink-0 rounded" style={{ background: entry.accent }} />
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm">{entry.name}</span>
                  <span className="block truncate text-xs text-white/50">{entry.second}</span>
                </span>
                {props.selectedChannelSlug === entry.key && <span data-testid="selected-dot" className="size-2 rounded-full" style={{ background: entry.accent }} />}
              </button>
            </li>
          ))}
        </ul>
      )}
      {view.pages > 1 && (
        <div data-testid="all-channels-pager" className="mt-3 flex items-center justify-between text-xs">
          <button type="button" disabled={view.page === 0} onClick={view.previous} className="rounded-md px-2 py-1 hover:bg-white/10 disabled:opacity-40">
            {t(CHANNEL_TEXT.prev)}
          </button>
          <span>
            {view.page + 1} / {view.pages} ({view.count})
          </span>
          <button type="button" disabled={view.page === view.pages - 1} onClick={view.next} className="rounded-md px-2 py-1 hover:bg-white/10 disabled:opacity-40">
            {t(CHANNEL_TEXT.next)}
          </button>
        </div>
      )}
    </DialogFrame>
  );
}
