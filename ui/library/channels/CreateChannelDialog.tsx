import { useLanguage } from "../../shared/language/languageContext";
import { DialogFrame } from "../panel/DialogFrame";
import { useLibrary } from "../panel/libraryContext";
import { Swatches } from "../panel/Swatches";
import { PANEL_TEXT } from "../panel/texts";
import { CHANNEL_TEXT } from "./texts";
import { useCreateChannelForm } from "./useCreateChannelForm";

const FIELD = "w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm outline-none focus:border-white/30";

export function CreateChannelDialog() {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const close = () => model.dialogs.close();
  const form = useCreateChannelForm(model.channels.createUserChannel, close);
  return (
    <DialogFrame title={t(CHANNEL_TEXT.createChannel)} onClose={close}>
      <label className="mb-1 block text-xs text-white/70" htmlFor="library-channel-name">
        {t(CHANNEL_TEXT.channelName)}
      </label>
      <input
        id="library-channel-name"
        autoFocus
        value={form.name}
        onChange={(e) => form.setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") form.submit();
        }}
        placeholder={t(CHANNEL_TEXT.channelNamePlaceholder)}
        className={FIELD + " mb-3"}
      />
      <label className="mb-1 block text-xs text-white/70" htmlFor="library-channel-label">
        {t(CHANNEL_TEXT.label)}
      </label>
      <input
        id="library-channel-label"
        value={form.label}
        onChange={(e) => form.setLabel(e.target.value)}
        placeholder={t(CHANNEL_TEXT.labelPlaceholder)}
        className={FIELD + " mb-3"}
      />
      <div className="mb-1 text-xs text-white/70">{t(CHANNEL_TEXT.colour)}</div>
      <Swatches value={form.accent} onChange={form.setAccent} label={t(CHANNEL_TEXT.colour)} />
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" onClick={close} className="rounded-lg px-3 py-1.5 text-sm text-white/70 hover:bg-white/10">
          {t(PANEL_TEXT.cancel)}
        </button>
        <button
          type="button"
          disabled={!form.canCreate}
          onClick={form.submit}
          style={{ background: form.accent }}
          className="rounded-lg px-3 py-1.5 text-sm font-semibold text-white disabled:opacity-40"
        >
          {t(CHANNEL_TEXT.create)}
        </button>
      </div>
    </DialogFrame>
  );
}
