/**
 * Runs `load` once and hands every caller the same promise. A failed load is forgotten, so the
 * next caller tries again instead of inheriting the old failure.
 */
export function memoisedImport<T>(load: () => Promise<T>): () => Promise<T> {
  let pending: Promise<T> | null = null;
  return () => {
    pending ??= load().catch((error: unknown) => {
      pending = null;
      throw error;
    });
    return pending;
  };
}
