// Serves the built out/ folder the way the host's local UI server maps addresses:
// "/" → index.html, "/x" → x.html when it exists, a file as it is, anything else → index.html.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

async function resolvePath(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    decoded = urlPath;
  }
  const relative = normalize(decoded).replace(/^(\.\.[/\\])+/, "");
  if (relative === "/" || relative === "") return join(root, "index.html");
  const direct = join(root, relative);
  if (!direct.startsWith(root)) return join(root, "index.html");
  if (await isFile(direct)) return direct;
  if (await isFile(direct + ".html")) return direct + ".html";
  return join(root, "index.html");
}

/** Starts the server on 127.0.0.1 (a free port by default); resolves with its base URL and closer. */
export async function startStaticServer(root, port = 0) {
  const server = createServer(async (req, res) => {
    const path = await resolvePath(root, (req.url ?? "/").split("?")[0]);
    const body = await readFile(path);
    res.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream", "Cache-Control": "no-cache" });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
