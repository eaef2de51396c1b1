import { Loader2 } from "lucide-react";

export function Spinner({ label, colour, className = "size-5" }: { label: string; colour?: string; className?: string }) {
  return (
    <span role="status" aria-label={label} className="inline-flex">
      <Loader2 className={className + " animate-spin"} style={colour ? { color: colour } : undefined} aria-hidden />
    </span>
  );
}
