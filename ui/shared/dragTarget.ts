// Which presses on the title bar may move the window.

const INTERACTIVE = "button, a, input, select";

/** A primary-button press outside any control starts a window drag. */
export function startsWindowDrag(button: number, target: EventTarget | null): boolean {
  if (button !== 0) return false;
  if (!(target instanceof Element)) return false;
  return target.closest(INTERACTIVE) === null;
}
