// The origin the YouTube player is told, for this page.
import { isDesktopHost } from "../../shared/host/bridge";
import { DESKTOP_UI_ORIGIN, pageOrigin } from "./embedAddresses";

/** The product website (build setting VITE_WEBSITE_ORIGIN); only used outside http(s) pages. */
const WEBSITE_ORIGIN: string = import.meta.env.VITE_WEBSITE_ORIGIN || DESKTOP_UI_ORIGIN;

export function currentPageOrigin(): string {
  return pageOrigin(window.location, isDesktopHost(), WEBSITE_ORIGIN);
}
