// False while rendering outside a browser, true once in the page: the panel draws only then.
import { useSyncExternalStore } from "react";

const noSubscription = () => () => {};

export function useHasMounted(): boolean {
  return useSyncExternalStore(noSubscription, () => true, () => false);
}
