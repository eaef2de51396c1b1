import { Component, type ErrorInfo, type ReactNode } from "react";

interface State {
  error: unknown;
  crashed: boolean;
}

/** Replaces the page with the error text when rendering below it throws; stays until reload. */
export class CrashBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null, crashed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, crashed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("[Zemora] runtime crash:", error, info.componentStack);
  }

  render() {
    if (!this.state.crashed) return this.props.children;
    const error = this.state.error;
    const text = error instanceof Error ? String(error) + (error.stack ? "\n" + error.stack : "") : String(error);
    return (
      <div
        role="alert"
        className="fixed inset-0 z-[99999] overflow-auto bg-black p-6 font-mono text-[13px] whitespace-pre-wrap text-[#ff4444]"
      >
        <b>🔴 RUNTIME CRASH (DEBUG)</b>
        {"\n\n" + text}
      </div>
    );
  }
}
