#pragma once
// The page side of the command bridge: the scripts every WebKit-based shell adds to the top
// frame of the main window (the message-handler API is the same in every WebKit port).
//
// The message handler lives in an isolated script world that only the top frame's shell script
// runs in, so neither embedded frames (video players) nor any other world can reach it. The page
// reaches it through window.postMessage to its own window, which the shell script accepts only
// when the message comes from that same window.
namespace kavun::bridge {

inline constexpr const char* kBridgeWorld = "kavun-bridge";
inline constexpr const char* kBridgeHandler = "kavun";

// Runs in the isolated world: forwards the page's calls to the host and posts the replies back.
inline constexpr const char* kIsolatedBridgeScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.kavun;
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== window.location.origin) return;
    const call = event.data && event.data.__kavunCall;
    if (!call || typeof call.cmd !== "string") return;
    const reply = (envelope) =>
      window.postMessage({ __kavunReply: { id: call.id, envelope } }, window.location.origin);
    handler
      .postMessage({ cmd: call.cmd, args: call.args ?? {}, origin: window.location.origin })
      .then(reply, (error) => reply(JSON.stringify({ error: String(error && error.message || error) })));
  });
})();)JS";

// Runs in the page's world: the page-side end of the bridge, the host-event channel and the
// drag-region marker (a press drags the window, a double press toggles maximise).
inline constexpr const char* kPageBridgeScript = R"JS((() => {
  const pending = new Map();
  let nextId = 1;
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== window.location.origin) return;
    const reply = event.data && event.data.__kavunReply;
    if (!reply || !pending.has(reply.id)) return;
    const resolve = pending.get(reply.id);
    pending.delete(reply.id);
    resolve(reply.envelope);
  });
  const postMessage = (message) =>
    new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.postMessage(
        { __kavunCall: { id, cmd: message.cmd, args: message.args ?? {} } },
        window.location.origin,
      );
    });
  const channel = Object.freeze({ postMessage });
  window.__KAVUN_IPC__ = channel;
  try {
    Object.defineProperty(window, "webkit", {
      value: Object.freeze({ messageHandlers: Object.freeze({ kavun: channel }) }),
      configurable: true,
    });
  } catch (_) {}
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.closest("[data-kavun-drag-region]")) return;
    if (event.target.closest("button, a, input, select, textarea")) return;
    const cmd = event.detail === 2 ? "window.toggle_maximize" : "window.start_drag";
    postMessage({ cmd, args: {} });
  });
})();)JS";

}  // namespace kavun::bridge
