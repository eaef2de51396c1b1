import { Check, Copy } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { TEXT } from "../texts";
import { useCopy } from "./useCopy";

export function CopyButton({ value }: { value: string }) {
  const { t } = useLanguage();
  const { copied, copy } = useCopy();
  return (
    <button
      type="button"
      onClick={() => void copy(value)}
      className="flex shrink-0 items-center gap-1 rounded-md bg-white/10 px-2 py-1 text-xs hover:bg-white/20"
    >
      {copied ? <Check className="size-3.5 text-green-400" aria-hidden /> : <Copy className="size-3.5" aria-hidden />}
      {copied ? t(TEXT.copied) : t(TEXT.copy)}
    </button>
  );
}
