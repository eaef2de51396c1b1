// Whether the shorts feed plays muted: starts muted and is kept across visits to the view for
// the page's lifetime.
import { createStore } from "../../shared/store";

export const shortsSound = createStore<{ muted: boolean }>({ muted: true });
