// ESLint rule: the UI's top-level folders import one way only. A folder may import from itself
// and from the folders listed before it, never from one after it:
//   shared → auth → api → library → player → shell
// Tests and configuration files stand outside the layers.
import path from "node:path";

export const LAYERS = ["shared", "auth", "api", "library", "player", "shell"];

/** The layer a path inside the UI folder belongs to, or null when it is outside the layers. */
export function layerOf(uiRoot, file) {
  const relative = path.relative(uiRoot, file);
  if (relative.startsWith("..")) return null;
  const top = relative.split(path.sep)[0];
  return LAYERS.includes(top) ? top : null;
}

/** Null when `from` may import `to`, else the text of the complaint. */
export function layerViolation(from, to) {
  if (from === null || to === null || from === to) return null;
  if (LAYERS.indexOf(to) < LAYERS.indexOf(from)) return null;
  return `"${from}/" must not import from "${to}/" (imports go ${LAYERS.join(" → ")})`;
}

export function importLayersRule(uiRoot) {
  return {
    meta: { type: "problem", schema: [], docs: { description: "one-way imports between the UI's folders" } },
    create(context) {
      const from = layerOf(uiRoot, context.filename);
      const check = (node) => {
        const source = node.source;
        if (!source || source.type !== "Literal" || typeof source.value !== "string") return;
        if (!source.value.startsWith(".")) return;
        const to = layerOf(uiRoot, path.resolve(path.dirname(context.filename), source.value));
        const message = layerViolation(from, to);
        if (message) context.report({ node: source, message });
      };
      return {
        ImportDeclaration: check,
        ImportExpression: check,
        ExportNamedDeclaration: check,
        ExportAllDeclaration: check,
      };
    },
  };
}
