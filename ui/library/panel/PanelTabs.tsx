import { useLanguage } from "../../shared/language/languageContext";
import { useLibrary, useSlice } from "./libraryContext";
import { PANEL_TABS } from "./panelRules";
import { PANEL_TEXT } from "./texts";

export function PanelTabs() {
  const { t } = useLanguage();
  const { model, accent } = useLibrary();
  const active = useSlice(model.frame.store, (s) => s.tab);
  return (
    <div role="tablist" className="mx-3 mb-3 flex shrink-0 gap-1 rounded-xl bg-black/30 p-1">
      {PANEL_TABS.map((tab) => (
        <button
          key={tab}
          type="button"
          role="tab"
          aria-selected={tab === active}
          onClick={() => model.frame.setTab(tab)}
          style={tab === active ? { background: accent } : undefined}
          className={"flex-1 rounded-lg px-2 py-1.5 text-xs font-semibold " + (tab === active ? "text-white" : "text-white/60 hover:text-white")}
        >
          {t(PANEL_TEXT.tabs[tab])}
        </button>
      ))}
    </div>
  );
}
