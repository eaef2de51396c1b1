// Visible texts of the shell, Vietnamese first and English second.
import type { Bilingual } from "../shared/bilingual";

const both = (text: string): Bilingual => ({ vi: text, en: text });

export const TEXT = {
  updating: { vi: "Đang cài...", en: "Updating..." },
  upToDate: { vi: "Mới nhất", en: "Up to date" },
  upToDateTooltip: { vi: "Đang dùng bản mới nhất", en: "Already up to date" },
  keepFree: both("Keep Kavun Music free"),
  supportUs: both("Support Us"),
  toggleLanguage: both("Toggle language"),
  chooseAccent: both("Choose accent color"),
  sidebarColor: { vi: "Màu sidebar", en: "Sidebar color" },
  autoRotate: { vi: "↺ Tự động đổi màu", en: "↺ Auto-rotate" },
  signOut: { vi: "Đăng xuất", en: "Sign out" },
  login: { vi: "Đăng nhập", en: "Login" },
  signingIn: { vi: "Đang đăng nhập...", en: "Signing in..." },
  supportTitle: { vi: "Hỗ trợ Kavun Music", en: "Support Kavun Music" },
  supportSubtitle: {
    vi: "Cảm ơn bạn đã giữ Kavun Music miễn phí cho mọi người ❤️",
    en: "Thank you for keeping Kavun Music free for everyone ❤️",
  },
  donateNote: { vi: "Donate qua VND hoặc USDT (BEP20).", en: "Donate via VND or USDT (BEP20)." },
  bank: both("Bank"),
  accountNumber: { vi: "Số tài khoản", en: "Account Number" },
  accountName: { vi: "Chủ tài khoản", en: "Account Name" },
  usdtLabel: both("USDT (BEP20)"),
  copy: { vi: "Sao chép", en: "Copy" },
  copied: { vi: "Đã chép", en: "Copied" },
  close: { vi: "Đóng", en: "Close" },
} satisfies Record<string, Bilingual>;

export function packageManagerUpdateTooltip(version: string): Bilingual {
  return {
    vi: `Đã có bản v${version}. Hãy cập nhật Kavun Music bằng trình quản lý gói của hệ thống (ví dụ: sudo apt upgrade)`,
    en: `Version ${version} is out. Update Kavun Music through the system's package manager (for example: sudo apt upgrade)`,
  };
}

export function updateTooltip(version: string): string {
  return "Click to upgrade to v" + version;
}
