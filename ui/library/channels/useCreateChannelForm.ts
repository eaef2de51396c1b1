// The Create Channel dialog's fields.
import { useState } from "react";
import { DEFAULT_SWATCH } from "../panel/swatches";

export function useCreateChannelForm(create: (name: string, label: string, accent: string) => boolean, close: () => void) {
  const [name, setName] = useState("");
  const [label, setLabel] = useState("");
  const [accent, setAccent] = useState(DEFAULT_SWATCH);
  return {
    name,
    label,
    accent,
    setName,
    setLabel,
    setAccent,
    canCreate: name.trim() !== "",
    submit() {
      if (!create(name, label, accent)) return;
      setName("");
      setLabel("");
      setAccent(DEFAULT_SWATCH);
      close();
    },
  };
}
