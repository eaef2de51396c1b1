import { useState } from "react";
import { LogIn, LogOut } from "lucide-react";
import { useZemoraAuth } from "../../auth/sessionContext";
import { useLanguage } from "../../shared/language/languageContext";
import { TEXT } from "../texts";
import { accountLabel, badgeLetter } from "./accountBadge";
import { controlProps } from "./controlProps";

export function AccountArea() {
  const { user, isLoading, signIn, signOut } = useZemoraAuth();
  const { t } = useLanguage();
  const [signingIn, setSigningIn] = useState(false);
  const [failedPhoto, setFailedPhoto] = useState<string | null>(null);

  if (isLoading && !signingIn) {
    return <div className="size-6 animate-pulse rounded-full bg-white/20" data-testid="account-loading" />;
  }

  if (user) {
    const showPhoto = user.photoURL && failedPhoto !== user.photoURL;
    return (
      <div className="flex items-center gap-2" {...controlProps} data-testid="account-user">
        {showPhoto ? (
          <img
            src={user.photoURL ?? undefined}
            alt={user.displayName || "User"}
            onError={() => setFailedPhoto(user.photoURL)}
            referrerPolicy="no-referrer"
            className="size-6 rounded-full object-cover"
          />
        ) : (
          <div className="flex size-6 items-center justify-center rounded-full bg-indigo-600 text-xs font-semibold">
            {badgeLetter(user)}
          </div>
        )}
        <span className="hidden max-w-[100px] truncate text-xs text-white/80 md:inline">{accountLabel(user)}</span>
        <button
          type="button"
          title={t(TEXT.signOut)}
          aria-label={t(TEXT.signOut)}
          onClick={() => void signOut()}
          className="flex size-7 items-center justify-center rounded-md text-white/60 hover:bg-white/10 hover:text-white"
        >
          <LogOut className="size-4" aria-hidden />
        </button>
      </div>
    );
  }

  const login = async () => {
    setSigningIn(true);
    try {
      await signIn();
    } catch {
      // The session already showed the failure.
    } finally {
      setSigningIn(false);
    }
  };

  return (
    <button
      type="button"
      {...controlProps}
      disabled={signingIn}
      onClick={() => void login()}
      className="flex h-7 items-center gap-1.5 rounded-md bg-white/10 px-2.5 text-xs font-medium hover:bg-white/20 disabled:opacity-60"
    >
      <LogIn className="size-3.5" aria-hidden />
      {signingIn ? t(TEXT.signingIn) : t(TEXT.login)}
    </button>
  );
}
