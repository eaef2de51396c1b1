import { PanelLeftClose, PanelLeftOpen } from "lucide-react";
import { useLanguage } from "../../shared/language/languageContext";
import { usePlayerActions, usePlayerState } from "../engine/PlayerContext";
import { PLAYER_TEXT } from "./texts";

/** Shows or hides the pinned library panel. */
export function SidebarToggle() {
  const { t } = useLanguage();
  const collapsed = usePlayerState((s) => s.sidebarCollapsed);
  const actions = usePlayerActions();
  const label = t(collapsed ? PLAYER_TEXT.showSidebar : PLAYER_TEXT.hideSidebar);
  const Icon = collapsed ? PanelLeftOpen : PanelLeftClose;
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={() => actions.toggleSidebar()}
      style={{ top: 76, left: collapsed ? 8 : 284 }}
      className="fixed z-[60] flex size-7 items-center justify-center rounded-md bg-black/40 text-white/70 backdrop-blur hover:bg-white/10 hover:text-white"
    >
      <Icon className="size-4" aria-hidden />
    </button>
  );
}
