// The Report dialog's fields and its sending: once the request completes the dialog thanks the
// user and closes two seconds later; a request that cannot complete leaves it open.
import { useState } from "react";
import type { ReportReason } from "../../api/communityClient";
import type { CommunityChannel } from "./channelTypes";
import type { ChannelsModel } from "./channelsModel";

export const REPORT_DETAILS_MAX = 500;

export function useReportForm(channel: CommunityChannel, channels: ChannelsModel, signedIn: boolean, close: () => void) {
  const [reason, setReason] = useState<ReportReason | "">("");
  const [details, setDetails] = useState("");
  const [sending, setSending] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  return {
    reason,
    details,
    sending,
    submitted,
    setReason,
    setDetails: (text: string) => setDetails(text.slice(0, REPORT_DETAILS_MAX)),
    canSubmit: reason !== "" && !sending,
    async submit() {
      if (reason === "" || sending || !signedIn) return;
      setSending(true);
      try {
        await channels.report(channel, reason, details, close);
        setSubmitted(true);
      } catch {
        // Left open without a message.
      } finally {
        setSending(false);
      }
    },
  };
}
