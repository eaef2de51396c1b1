// Hands the panel's model, the player's inputs and the services to the panel's components.
import { createContext, useContext } from "react";
import { useStoreSlice, type Store } from "../../shared/store";
import type { LibraryModel } from "./libraryModel";
import type { LibraryServices } from "./libraryServices";
import type { LibraryPanelProps } from "./panelProps";

export interface LibraryValue {
  model: LibraryModel;
  props: LibraryPanelProps;
  services: LibraryServices;
  /** The signed-in user's id, null while nobody is signed in. */
  userId: string | null;
  signIn(): Promise<void>;
  narrow: boolean;
  /** The panel's accent colour. */
  accent: string;
}

export const LibraryContext = createContext<LibraryValue | null>(null);

export function useLibrary(): LibraryValue {
  const value = useContext(LibraryContext);
  if (!value) throw new Error("useLibrary must be used within the library panel");
  return value;
}

/** One slice of one of the panel's stores. */
export function useSlice<T extends object, S>(store: Store<T>, selector: (state: T) => S): S {
  return useStoreSlice(store, selector);
}
