// Alert texts of the browser (popup) sign-in path and of the desktop path's failed start.

interface CodedError {
  code?: unknown;
  message?: unknown;
}

function messageOf(error: unknown): string {
  if (error !== null && typeof error === "object" && "message" in error) {
    return String((error as CodedError).message);
  }
  return String(error);
}

const POPUP_MESSAGES: Record<string, string> = {
  "auth/configuration-not-found": "❌ Firebase chưa được cấu hình Google Authentication.",
  "auth/popup-blocked": "Popup bị chặn. Vui lòng cho phép popup và thử lại.",
  "auth/popup-closed-by-user": "Đăng nhập bị hủy.",
  "auth/cancelled-popup-request": "Đăng nhập bị hủy.",
  "auth/unauthorized-domain": "Domain không được ủy quyền trong Firebase Console.",
};

export function popupSignInAlert(error: unknown): string {
  const code =
    error !== null && typeof error === "object" && typeof (error as CodedError).code === "string"
      ? ((error as CodedError).code as string)
      : "";
  if (code === "") return "Lỗi: " + messageOf(error);
  return POPUP_MESSAGES[code] ?? "Lỗi: " + code + " — " + messageOf(error);
}

export function desktopSignInAlert(error: unknown): string {
  return (
    "Lỗi mở trình duyệt:\n" +
    messageOf(error) +
    "\n\nKiểm tra: ứng dụng có được phép mở liên kết trong trình duyệt hệ thống không?"
  );
}
