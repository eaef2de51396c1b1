// A byte-bounded, least-recently-used table of blobs. Pinned ids (the playing track and the
// next two) are never evicted, so the bound can be passed briefly by what must stay.

export class BlobLru {
  private readonly entries = new Map<string, Blob>();
  private pinned = new Set<string>();
  private bytes = 0;

  constructor(private readonly limitBytes: number) {}

  get limit(): number {
    return this.limitBytes;
  }

  get(id: string): Blob | undefined {
    const blob = this.entries.get(id);
    if (blob) {
      this.entries.delete(id);
      this.entries.set(id, blob);
    }
    return blob;
  }

  has(id: string): boolean {
    return this.entries.has(id);
  }

  put(id: string, blob: Blob): void {
    this.remove(id);
    this.entries.set(id, blob);
    this.bytes += blob.size;
    this.evict();
  }

  pin(ids: Iterable<string>): void {
    this.pinned = new Set(ids);
    this.evict();
  }

  get totalBytes(): number {
    return this.bytes;
  }

  ids(): string[] {
    return [...this.entries.keys()];
  }

  private remove(id: string): void {
    const old = this.entries.get(id);
    if (!old) return;
    this.entries.delete(id);
    this.bytes -= old.size;
  }

  private evict(): void {
    for (const id of [...this.entries.keys()]) {
      if (this.bytes <= this.limitBytes) return;
      if (!this.pinned.has(id)) this.remove(id);
    }
  }
}
