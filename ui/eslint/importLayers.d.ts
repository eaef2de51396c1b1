import type { Rule } from "eslint";

export const LAYERS: readonly string[];
export function layerOf(uiRoot: string, file: string): string | null;
export function layerViolation(from: string | null, to: string | null): string | null;
export function importLayersRule(uiRoot: string): Rule.RuleModule;
