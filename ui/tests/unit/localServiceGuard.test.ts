// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  NOT_RUNNING,
  PORT_TAKEN,
  createTokenGuard,
  loopbackPort,
  type ServicesHolder,
} from "../../api/localServiceGuard";
import { createServiceRequests } from "../../api/request";
import { startRecordingServer, type RecordingServer } from "../support/recordingServer";

describe("which addresses are local service ports", () => {
  it.each([
    ["http://127.0.0.1:8787/api/v1/playlists", 8787],
    ["http://localhost:8787/api", 8787],
    ["http://[::1]:9000/x", 9000],
    ["http://127.0.0.1/api", 80],
    ["https://127.0.0.1:8787/api", null], // a certificate speaks for https
    ["https://api.kavun.example/api", null],
    ["http://192.168.1.5:8787/api", null],
    ["http://127.0.0.1.evil.example:8787/api", null],
    ["not an address", null],
  ])("%s → %s", (url, port) => {
    expect(loopbackPort(url)).toBe(port);
  });
});

describe("a token goes to a local port only when kavun-services holds it", () => {
  let server: RecordingServer;
  beforeAll(async () => {
    server = await startRecordingServer();
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.requests.length = 0;
    server.on("*", { status: 200, body: { data: [] } });
  });

  const requestsWith = (answer: () => Promise<ServicesHolder>) => {
    const asked: number[] = [];
    const guard = createTokenGuard((port) => {
      asked.push(port);
      return answer();
    });
    return { requests: createServiceRequests(fetch, "error", guard), asked };
  };

  it.each([
    ["nobody", () => Promise.resolve("nobody" as const), NOT_RUNNING],
    ["another program", () => Promise.resolve("another program" as const), PORT_TAKEN],
    ["a host that cannot tell", () => Promise.reject(new Error("no bridge")), PORT_TAKEN],
  ])("%s on the port: nothing is sent, and the failure says why", async (_, answer, message) => {
    const { requests, asked } = requestsWith(answer);
    await expect(requests.call("GET", server.base + "/api/v1/playlists", "secret-token", "Failed")).rejects.toThrow(message);
    expect(asked).toEqual([Number(new URL(server.base).port)]);
    expect(server.requests).toEqual([]);
  });

  it("kavun-services on the port: the request goes with its token, asked again every time", async () => {
    const { requests, asked } = requestsWith(() => Promise.resolve("kavun-services"));
    await requests.call("GET", server.base + "/a", "secret-token", "Failed");
    await requests.call("GET", server.base + "/b", "secret-token", "Failed");
    expect(server.requests.map((r) => r.headers.authorization)).toEqual(["Bearer secret-token", "Bearer secret-token"]);
    expect(asked).toHaveLength(2);
  });

  it("requests without a token never ask", async () => {
    const { requests, asked } = requestsWith(() => Promise.resolve("nobody"));
    await requests.call("GET", server.base + "/api/v1/trending", null, "Failed");
    expect(asked).toEqual([]);
    expect(server.requests).toHaveLength(1);
  });
});
