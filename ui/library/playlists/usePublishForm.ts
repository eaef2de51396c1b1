// The publish dialog's fields, starting from the defaults for the playlist.
import { useState } from "react";
import { defaultPublishForm, type PublishFormValues } from "./publishOptions";

export function usePublishForm(playlistName: string) {
  const [values, setValues] = useState<PublishFormValues>(() => defaultPublishForm(playlistName));
  return {
    values,
    set: <K extends keyof PublishFormValues>(key: K, value: PublishFormValues[K]) => setValues((v) => ({ ...v, [key]: value })),
    canPublish: values.name.trim() !== "",
  };
}
