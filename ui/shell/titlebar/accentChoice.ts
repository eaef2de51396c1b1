/** The accent after a swatch click: clicking the chosen swatch clears the choice. */
export function nextAccent(current: number | null, clicked: number): number | null {
  return current === clicked ? null : clicked;
}
