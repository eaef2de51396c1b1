import { useLanguage } from "../shell/language/languageContext";
import { TEXT } from "../shell/texts";

/** Stands in for the player until the playback engine arrives. */
export default function PlayerScreen() {
  const { t } = useLanguage();
  return (
    <div className="flex h-full items-center justify-center text-sm text-white/40" data-testid="main-screen">
      {t(TEXT.mainScreenPlaceholder)}
    </div>
  );
}
