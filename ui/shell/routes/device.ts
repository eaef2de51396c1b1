// The desktop/touch layout decision, taken once per page load.

const TOUCH_AGENTS = /Android|iPhone|iPad|iPod|webOS|BlackBerry|IEMobile|Opera Mini/i;

export function isTouchDevice(maxTouchPoints: number, userAgent: string): boolean {
  return maxTouchPoints > 1 || TOUCH_AGENTS.test(userAgent);
}
