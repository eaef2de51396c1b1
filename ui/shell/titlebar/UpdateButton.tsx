import { Download, Info, RefreshCw } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { packageManagerUpdateTooltip, TEXT, updateTooltip } from "../texts";
import { controlProps } from "./controlProps";
import { useUpdateCheck } from "./useUpdateCheck";

const BASE = "flex h-7 items-center gap-1.5 rounded-md px-2.5 text-xs font-medium transition";

export function UpdateButton() {
  const { t } = useLanguage();
  const { state, install } = useUpdateCheck();

  if (state.status === "checking") return null;
  if (state.installing) {
    return (
      <button type="button" {...controlProps} disabled className={`${BASE} cursor-wait bg-white/10 text-white/60`}>
        <RefreshCw className="size-3.5 animate-spin" aria-hidden />
        {t(TEXT.updating)}
      </button>
    );
  }
  if (state.status === "available") {
    return (
      <button
        type="button"
        {...controlProps}
        title={updateTooltip(state.version)}
        onClick={install}
        className={`${BASE} bg-green-600 text-white shadow hover:bg-green-500`}
      >
        <Download className="size-3.5" aria-hidden />
        {"v" + state.version}
      </button>
    );
  }
  if (state.status === "viaPackageManager") {
    // Installing is the package manager's job here: the button only tells how.
    return (
      <button
        type="button"
        {...controlProps}
        title={t(packageManagerUpdateTooltip(state.version))}
        className={`${BASE} cursor-help bg-white/10 text-white/80`}
      >
        <Info className="size-3.5" aria-hidden />
        {"v" + state.version}
      </button>
    );
  }
  return (
    <button type="button" {...controlProps} title={t(TEXT.upToDateTooltip)} className={`${BASE} text-white/40`}>
      {t(TEXT.upToDate)}
    </button>
  );
}
