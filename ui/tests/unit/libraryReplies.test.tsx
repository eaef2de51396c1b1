// The library panel against a service whose replies are not what they should be (a recording
// HTTP server on loopback plays it): lists that are not lists, members of the wrong type, a
// create reply without the new playlist. Nothing reaches the screen as a raw error or a crash.
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startRecordingServer, type RecordingServer } from "../support/recordingServer";
import { libraryServices, noHost, renderLibrary } from "../support/renderLibrary";

let server: RecordingServer;
beforeAll(async () => {
  server = await startRecordingServer();
});
afterAll(() => server.close());
beforeEach(() => {
  server.requests.length = 0;
  server.on("*", { status: 200, body: { data: null } });
});

const open = (uid = "odd") => renderLibrary(libraryServices(server.base, "tok", noHost), { uid });

describe("replies that are not what they should be", () => {
  it.each([[{ results: [] }], [null], [{ detail: "fine" }]])("a search reply %j is a failed search, not an empty one", async (body) => {
    server.on("GET /api/v1/music/search", { body: JSON.stringify(body), contentType: "application/json" });
    open();
    fireEvent.click(screen.getByRole("tab", { name: "Search" }));
    fireEvent.change(screen.getByLabelText("Search YouTube…"), { target: { value: "rain" } });
    fireEvent.click(screen.getByRole("button", { name: "Search" }));
    expect(await screen.findByText("⚠️ Search failed", {}, { timeout: 5000 })).toBeTruthy();
    expect(screen.queryByText("No results found")).toBeNull();
  });

  it("community channels with members of the wrong type show as empty texts and zero likes", async () => {
    server.on("GET /api/music/public-channels", {
      body: { data: [{ id: "c-odd", name: "Odd Channel", description: { html: "<b>x</b>" }, accent: 7, totalLikes: "12", hasLiked: "yes" }] },
    });
    server.on("GET /api/music/channel-stats", { body: { data: { "background-music": { totalLikes: "many", hasLiked: 1 } } } });
    open();
    const row = await screen.findByTestId("channel-c-odd");
    expect(within(row).getByText("community channel")).toBeTruthy();
    expect(within(row).queryByTestId("likes-c-odd")).toBeNull();
    expect(screen.getByTestId("like-c-odd").getAttribute("aria-pressed")).toBe("false");
    await waitFor(() => expect(server.requests.some((r) => r.url.startsWith("/api/music/channel-stats"))).toBe(true));
    expect(screen.queryByTestId("likes-background-music")).toBeNull();
    fireEvent.click(screen.getByText("View All"));
    const dialog = screen.getByRole("dialog", { name: "All Channels" });
    expect(within(dialog).getByText("Odd Channel")).toBeTruthy();
    expect(within(dialog).getAllByText("community channel").length).toBeGreaterThan(0);
  });

  it.each([[{}], [{ data: { name: "no id" } }]])("a create reply %j is a failed create with its message", async (body) => {
    server.on("POST /api/music/playlists", { status: 201, body });
    server.on("GET /api/music/playlists", { body: { data: [] } });
    open();
    fireEvent.click(screen.getByRole("tab", { name: "Playlist" }));
    await screen.findByText("No playlists yet");
    fireEvent.click(screen.getByRole("button", { name: "Playlist" }));
    fireEvent.change(screen.getByLabelText("Playlist name…"), { target: { value: "Mix" } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect((await screen.findByTestId("playlist-notice")).textContent).toBe("Failed to create playlist");
    expect(screen.getByTestId("create-playlist-form")).toBeTruthy();
  });
});
