// The playlists tab's create form: open or closed, and the typed name.
import { useState } from "react";

export function useCreatePlaylistForm(create: (name: string) => Promise<boolean>) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const close = () => {
    setOpen(false);
    setName("");
  };
  return {
    open,
    name,
    setName,
    show: () => setOpen(true),
    close,
    /** A failure keeps the form open with its text. */
    async submit() {
      if (name.trim() === "") return;
      if (await create(name)) close();
    },
  };
}
