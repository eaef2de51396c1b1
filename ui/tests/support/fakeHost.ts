// A stand-in for the desktop host's bridge object, recording the commands the page sends.

export interface FakeHost {
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  answer(cmd: string, reply: (args: Record<string, unknown>) => Promise<unknown>): void;
  remove(): void;
}

type HostWindow = Window & { __DESKTOP_HOST__?: boolean; webkit?: unknown };

export function installFakeHost(flag = true): FakeHost {
  const answers = new Map<string, (args: Record<string, unknown>) => Promise<unknown>>();
  const calls: FakeHost["calls"] = [];
  const w = window as HostWindow;
  w.__DESKTOP_HOST__ = flag;
  w.webkit = {
    messageHandlers: {
      kavun: {
        async postMessage({ cmd, args }: { cmd: string; args: Record<string, unknown> }) {
          calls.push({ cmd, args });
          const answer = answers.get(cmd);
          if (!answer) return JSON.stringify({ error: `Command ${cmd} not found` });
          try {
            return JSON.stringify({ ok: await answer(args) });
          } catch (error) {
            return JSON.stringify({ error: String(error) });
          }
        },
      },
    },
  };
  return {
    calls,
    answer: (cmd, reply) => answers.set(cmd, reply),
    remove() {
      delete w.__DESKTOP_HOST__;
      delete w.webkit;
    },
  };
}
