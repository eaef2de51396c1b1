// A real HTTP server on 127.0.0.1 that records every request and answers from a route table.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export interface RecordedRequest {
  method: string;
  url: string;
  headers: IncomingMessage["headers"];
  body: string;
}

export interface Reply {
  status?: number;
  body?: string | object;
  contentType?: string;
}

export type Responder = (request: RecordedRequest) => Reply;

export interface RecordingServer {
  base: string;
  requests: RecordedRequest[];
  /** Sets the answer for "METHOD /path" (path without the query); "*" answers everything else. */
  on(route: string, responder: Responder | Reply): void;
  close(): Promise<void>;
}

function routeKey(method: string, url: string): string {
  return `${method} ${url.split("?")[0]}`;
}

export async function startRecordingServer(): Promise<RecordingServer> {
  const routes = new Map<string, Responder>();
  const requests: RecordedRequest[] = [];
  const server: Server = createServer((req, res) => {
    // Pages of any origin may read the answers (tests in a DOM emulator ask first); the
    // preflight itself is not recorded.
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.writeHead(204, { "Access-Control-Allow-Headers": "Authorization, Content-Type", "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE" });
      res.end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on("data", (c: Buffer) => chunks.push(c));
    req.on("end", () => {
      const recorded: RecordedRequest = {
        method: req.method ?? "",
        url: req.url ?? "",
        headers: req.headers,
        body: Buffer.concat(chunks).toString("utf8"),
      };
      requests.push(recorded);
      const responder = routes.get(routeKey(recorded.method, recorded.url)) ?? routes.get("*");
      const reply: Reply = responder ? responder(recorded) : { status: 404, body: { error: "no route" } };
      const body = typeof reply.body === "string" ? reply.body : JSON.stringify(reply.body ?? {});
      res.writeHead(reply.status ?? 200, {
        "Content-Type": reply.contentType ?? (typeof reply.body === "string" ? "text/plain" : "application/json"),
      });
      res.end(body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    on(route, responder) {
      routes.set(route, typeof responder === "function" ? responder : () => responder);
    },
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
