import "./libraryPanel.css";
import { useMemo, useState } from "react";
import { createPortal } from "react-dom";
import { useZemoraAuth } from "../../auth/sessionContext";
import { useLanguage } from "../../shared/language/languageContext";
import { ACCENTS, sidebarBackground } from "../../shared/theme/accents";
import { useTheme } from "../../shared/theme/themeContext";
import { LibraryContext, useSlice, type LibraryValue } from "./libraryContext";
import { createLibraryModel } from "./libraryModel";
import { useProvidedServices } from "./libraryServices";
import { pageLibraryServices } from "./pageServices";
import { PanelBody } from "./PanelBody";
import type { LibraryPanelProps } from "./panelProps";
import { panelBox, panelVisible } from "./panelRules";
import { useHasMounted } from "./useHasMounted";
import { useLibraryLifecycle } from "./useLibraryLifecycle";
import { useNarrowWindow } from "./useNarrowWindow";
import { useRotatingAccent } from "./useRotatingAccent";

/** The library side panel, drawn in its own layer on the document body. */
export function LibraryPanel(props: LibraryPanelProps) {
  const services = useProvidedServices(pageLibraryServices);
  const [model] = useState(() => createLibraryModel(services));
  const { user, signIn } = useZemoraAuth();
  const { isVietnamese } = useLanguage();
  const { accentIndex } = useTheme();
  const accentShown = useRotatingAccent(accentIndex);
  const narrow = useNarrowWindow();
  const mounted = useHasMounted();
  const width = useSlice(model.frame.store, (s) => s.width);
  const userId = user?.uid ?? null;
  const visible = panelVisible({
    mounted,
    isOpen: props.isOpen,
    pinned: props.desktopPinned ?? false,
    collapsed: props.desktopCollapsed ?? false,
    narrow,
  });
  useLibraryLifecycle(model, services, visible, userId, isVietnamese);

  const accent = ACCENTS[accentShown % ACCENTS.length].hex;
  const value = useMemo<LibraryValue>(
    () => ({ model, props, services, userId, signIn, narrow, accent }),
    [model, props, services, userId, signIn, narrow, accent],
  );
  if (!visible) return null;

  const box = panelBox(narrow, width, props.leftOffset, props.topOffset ?? 0);
  return createPortal(
    <LibraryContext.Provider value={value}>
      <PanelBody box={box} accentIndex={accentShown} background={sidebarBackground(accentShown)} />
    </LibraryContext.Provider>,
    document.body,
  );
}
