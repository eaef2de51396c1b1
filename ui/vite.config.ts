import { readdirSync, readFileSync, existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { join, resolve } from "node:path";
import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { serviceAddresses, type ServiceSettings } from "./shared/serviceAddresses";

const root = fileURLToPath(new URL(".", import.meta.url));
const dataDir = join(root, "data");

// Catalogue files live in ui/data/<folder>/*.json and are served as /data/<folder>/*.json.
function catalogueFiles(): Array<{ urlPath: string; file: string }> {
  const files: Array<{ urlPath: string; file: string }> = [];
  for (const folder of ["music", "channels"]) {
    const dir = join(dataDir, folder);
    if (!existsSync(dir)) continue;
    for (const name of readdirSync(dir)) {
      if (name.endsWith(".json")) files.push({ urlPath: `data/${folder}/${name}`, file: join(dir, name) });
    }
  }
  return files;
}

function catalogueData(): Plugin {
  return {
    name: "kavun-catalogue-data",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const match = catalogueFiles().find((f) => req.url === `/${f.urlPath}`);
        if (!match) return next();
        res.setHeader("Content-Type", "application/json");
        res.end(readFileSync(match.file));
      });
    },
    generateBundle() {
      for (const f of catalogueFiles()) {
        this.emitFile({ type: "asset", fileName: f.urlPath, source: readFileSync(f.file) });
      }
    },
  };
}

// service-addresses.json: the addresses the page's clients use, for the desktop host (which
// starts the local services when one of them is local and nothing listens there).
function serviceAddressFile(): Plugin {
  let env: ServiceSettings = {};
  return {
    name: "kavun-service-addresses",
    configResolved(config) {
      env = config.env;
    },
    generateBundle() {
      const source = JSON.stringify(serviceAddresses(env));
      this.emitFile({ type: "asset", fileName: "service-addresses.json", source });
    },
  };
}

export default defineConfig({
  root,
  publicDir: false,
  plugins: [react(), tailwindcss(), catalogueData(), serviceAddressFile()],
  build: {
    outDir: resolve(root, "../out"),
    emptyOutDir: true,
    target: "es2022",
    reportCompressedSize: false,
    rollupOptions: {
      input: {
        index: resolve(root, "index.html"),
        "desktop-auth": resolve(root, "desktop-auth.html"),
        privacy: resolve(root, "privacy.html"),
        "404": resolve(root, "404.html"),
      },
    },
  },
  server: { port: 5173, strictPort: true },
});
