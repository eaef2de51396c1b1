import type { ReactNode } from "react";
import { Heart, X } from "lucide-react";
import { settings } from "../../shared/settings";
import { useLanguage } from "../../shared/language/languageContext";
import { TEXT } from "../texts";
import { CopyButton } from "./CopyButton";

export type SupportTab = "VND" | "USDT";

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className="text-[11px] text-white/50">{label}</span>
      {children}
    </div>
  );
}

export function SupportDialog({
  tab,
  onTab,
  onClose,
}: {
  tab: SupportTab;
  onTab(tab: SupportTab): void;
  onClose(): void;
}) {
  const { t } = useLanguage();
  const { bankName, accountNumber, accountName, usdtAddress } = settings.support;
  return (
    <div
      className="fixed inset-0 z-[9999] flex items-center justify-center bg-black/60 backdrop-blur-sm"
      onMouseDown={(e) => e.stopPropagation()}
    >
      <div role="dialog" aria-modal="true" aria-label={t(TEXT.supportTitle)} className="w-[min(420px,92vw)] rounded-2xl border border-white/10 bg-[#0b0f1f] p-5 text-white shadow-2xl">
        <div className="flex items-start justify-between gap-3">
          <div>
            <h2 className="text-lg font-semibold">{t(TEXT.supportTitle)}</h2>
            <p className="mt-1 text-sm text-white/60">{t(TEXT.supportSubtitle)}</p>
          </div>
          <button type="button" aria-label={t(TEXT.close)} onClick={onClose} className="rounded-md p-1 text-white/60 hover:bg-white/10 hover:text-white">
            <X className="size-4" aria-hidden />
          </button>
        </div>
        <p className="mt-4 flex items-center gap-2 text-sm text-white/80">
          <Heart className="size-4 fill-red-500 text-red-500" aria-hidden />
          {t(TEXT.donateNote)}
        </p>
        <div role="tablist" className="mt-4 flex gap-2">
          {(["VND", "USDT"] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              onClick={() => onTab(name)}
              className={`rounded-md px-3 py-1.5 text-sm ${tab === name ? "bg-indigo-600 text-white" : "bg-white/10 text-white/70 hover:bg-white/20"}`}
            >
              {name}
            </button>
          ))}
        </div>
        <div className="mt-4 flex flex-col gap-3 rounded-xl bg-white/5 p-4" role="tabpanel">
          {tab === "VND" ? (
            <>
              <Row label={t(TEXT.bank)}>
                <span className="text-sm">{bankName}</span>
              </Row>
              <Row label={t(TEXT.accountNumber)}>
                <div className="flex items-center justify-between gap-2">
                  <span className="font-mono text-sm" data-testid="account-number">{accountNumber}</span>
                  <CopyButton value={accountNumber} />
                </div>
              </Row>
              <Row label={t(TEXT.accountName)}>
                <span className="text-sm">{accountName}</span>
              </Row>
            </>
          ) : (
            <Row label={t(TEXT.usdtLabel)}>
              <div className="flex items-center justify-between gap-2">
                <span className="font-mono text-xs break-all" data-testid="usdt-address">{usdtAddress}</span>
                <CopyButton value={usdtAddress} />
              </div>
            </Row>
          )}
        </div>
        <div className="mt-5 flex justify-end">
          <button type="button" onClick={onClose} className="rounded-md bg-white/10 px-4 py-2 text-sm hover:bg-white/20">
            {t(TEXT.close)}
          </button>
        </div>
      </div>
    </div>
  );
}
