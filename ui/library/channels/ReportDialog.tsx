import { CheckCircle2 } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import type { ReportReason } from "../../api/communityClient";
import { DialogFrame } from "../panel/DialogFrame";
import { useLibrary } from "../panel/libraryContext";
import { PANEL_TEXT } from "../panel/texts";
import type { CommunityChannel } from "./channelTypes";
import { REPORT_REASONS, CHANNEL_TEXT } from "./texts";
import { REPORT_DETAILS_MAX, useReportForm } from "./useReportForm";

const FIELD = "w-full rounded-lg border border-white/10 bg-[#11162a] px-3 py-2 text-sm outline-none focus:border-white/30";

export function ReportDialog({ channel }: { channel: CommunityChannel }) {
  const { t } = useLanguage();
  const { model, userId } = useLibrary();
  const close = () => model.dialogs.close();
  // The thank-you closes only this dialog, not one opened since.
  const closeThis = () => {
    const open = model.dialogs.store.get().dialog;
    if (open.kind === "report" && open.channel.id === channel.id) close();
  };
  const form = useReportForm(channel, model.channels, userId !== null, closeThis);

  return (
    <DialogFrame title={t(CHANNEL_TEXT.reportTitle)} subtitle={t(CHANNEL_TEXT.reporting) + channel.name} onClose={close}>
      {form.submitted ? (
        <div role="status" className="flex flex-col items-center gap-2 py-6 text-center">
          <CheckCircle2 className="size-8 text-emerald-400" aria-hidden />
          <div className="font-semibold">{t(CHANNEL_TEXT.reportSubmitted)}</div>
          <div className="text-sm text-white/60">{t(CHANNEL_TEXT.thanks)}</div>
        </div>
      ) : (
        <>
          <label className="mb-1 block text-xs text-white/70" htmlFor="library-report-reason">
            {t(CHANNEL_TEXT.reason)}
          </label>
          <select
            id="library-report-reason"
            value={form.reason}
            onChange={(e) => form.setReason(e.target.value as ReportReason | "")}
            className={FIELD + " mb-3"}
          >
            {REPORT_REASONS.map((reason) => (
              <option key={reason.value} value={reason.value}>
                {t(reason.text)}
              </option>
            ))}
          </select>
          <label className="mb-1 block text-xs text-white/70" htmlFor="library-report-details">
            {t(CHANNEL_TEXT.details)}
          </label>
          <textarea
            id="library-report-details"
            rows={3}
            maxLength={REPORT_DETAILS_MAX}
            value={form.details}
            onChange={(e) => form.setDetails(e.target.value)}
            placeholder={t(CHANNEL_TEXT.detailsPlaceholder)}
            className={FIELD}
          />
          <div className="mt-4 flex justify-end gap-2">
            <button type="button" onClick={close} className="rounded-lg px-3 py-1.5 text-sm text-white/70 hover:bg-white/10">
              {t(PANEL_TEXT.cancel)}
            </button>
            <button
              type="button"
              disabled={!form.canSubmit}
              onClick={() => void form.submit()}
              className="rounded-lg bg-rose-600 px-3 py-1.5 text-sm font-semibold text-white disabled:opacity-40"
            >
              {form.sending ? t(CHANNEL_TEXT.sending) : t(CHANNEL_TEXT.submitReport)}
            </button>
          </div>
        </>
      )}
    </DialogFrame>
  );
}
