import { CHANNEL_SWATCHES } from "./swatches";

/** The seven colour choices of a channel. */
export function Swatches({ value, onChange, label }: { value: string; onChange(colour: string): void; label: string }) {
  return (
    <div role="radiogroup" aria-label={label} className="flex gap-2">
      {CHANNEL_SWATCHES.map((colour) => (
        <button
          key={colour}
          type="button"
          role="radio"
          aria-checked={colour === value}
          aria-label={colour}
          onClick={() => onChange(colour)}
          style={{ background: colour }}
          className={"size-7 rounded-full border-2 " + (colour === value ? "border-white" : "border-transparent")}
        />
      ))}
    </div>
  );
}
