import { useLanguage } from "../../shared/language/languageContext";
import { useLibrary, useSlice } from "./libraryContext";
import { PANEL_TEXT } from "./texts";
import { useResizeDrag } from "./useResizeDrag";

export function ResizeHandle() {
  const { t } = useLanguage();
  const { model } = useLibrary();
  const width = useSlice(model.frame.store, (s) => s.width);
  const press = useResizeDrag(width, model.frame.setWidth);
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label={t(PANEL_TEXT.resize)}
      aria-valuenow={width}
      data-testid="library-resize"
      onMouseDown={press}
      className="absolute inset-y-0 -right-1 w-2 cursor-col-resize hover:bg-white/10"
    />
  );
}
