// The privacy policy's wording: Vietnamese first, English second, seven sections each.

export interface PolicySection {
  heading: string;
  body: string;
}

export interface PolicyText {
  lang: "vi" | "en";
  title: string;
  effective: string;
  sections: PolicySection[];
}

export const PRIVACY_CONTACT = "privacy@kavun.music";
export const PRIVACY_TITLE = "Privacy Policy | Kavun Music";

export const PRIVACY_POLICY: PolicyText[] = [
  {
    lang: "vi",
    title: "Chính sách quyền riêng tư",
    effective: "Có hiệu lực từ ngày 01/12/2026.",
    sections: [
      { heading: "1. Phạm vi", body: "Chính sách này áp dụng cho ứng dụng Kavun Music trên máy tính và các dịch vụ trực tuyến mà ứng dụng sử dụng." },
      { heading: "2. Dữ liệu có thể được thu thập", body: "Địa chỉ email, tên hiển thị và ảnh đại diện của tài khoản Google khi bạn đăng nhập; danh sách phát, kênh, lượt thích, báo cáo và lượt nghe mà bạn tạo ra. Cài đặt nhỏ và âm thanh đã tải được lưu trên máy của bạn." },
      { heading: "3. Cách sử dụng dữ liệu", body: "Dữ liệu chỉ được dùng để cung cấp các tính năng của ứng dụng: lưu danh sách phát, xuất bản kênh cộng đồng, đếm lượt thích và lượt nghe. Chúng tôi không bán dữ liệu và không hiển thị quảng cáo." },
      { heading: "4. Dịch vụ bên ngoài", body: "Ứng dụng dùng Firebase Authentication để đăng nhập, cùng các trình phát nhúng của YouTube, Facebook và TikTok. Các dịch vụ này có chính sách riêng của họ." },
      { heading: "5. Quyền nội dung và gỡ bỏ", body: "Nội dung âm nhạc thuộc về chủ sở hữu. Nếu bạn là chủ sở hữu và muốn gỡ bỏ nội dung, hãy liên hệ với chúng tôi qua địa chỉ bên dưới." },
      { heading: "6. Lưu trữ và bảo mật", body: "Dữ liệu được truyền qua kết nối mã hóa và chỉ được giữ trong thời gian cần thiết để cung cấp dịch vụ. Bạn có thể xóa danh sách phát của mình bất cứ lúc nào." },
      { heading: "7. Liên hệ", body: "Mọi câu hỏi về quyền riêng tư xin gửi tới " + PRIVACY_CONTACT + "." },
    ],
  },
  {
    lang: "en",
    title: "Privacy Policy",
    effective: "Effective from 1 December 2026.",
    sections: [
      { heading: "1. Scope", body: "This policy covers the Kavun Music desktop application and the online services it uses." },
      { heading: "2. Data that may be collected", body: "Your Google account's e-mail address, display name and photo when you sign in; the playlists, channels, likes, reports and play counts you create. Small settings and downloaded audio stay on your own machine." },
      { heading: "3. How data is used", body: "Data is used only to provide the application's features: keeping playlists, publishing community channels, counting likes and plays. We do not sell data and show no advertising." },
      { heading: "4. Outside services", body: "The application uses Firebase Authentication for sign-in, and the embedded players of YouTube, Facebook and TikTok. These services have their own policies." },
      { heading: "5. Content rights and takedown", body: "Music content belongs to its owners. If you own content and want it removed, contact us at the address below." },
      { heading: "6. Storage and security", body: "Data travels over encrypted connections and is kept only as long as needed to provide the service. You can delete your playlists at any time." },
      { heading: "7. Contact", body: "Send any privacy question to " + PRIVACY_CONTACT + "." },
    ],
  },
];
