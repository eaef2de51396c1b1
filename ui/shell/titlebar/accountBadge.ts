// What the account area shows for a signed-in user.

export interface AccountUser {
  displayName?: string | null;
  email?: string | null;
  photoURL?: string | null;
}

/** First character, upper-cased, of the display name, else of the e-mail, else "U". */
export function badgeLetter(user: AccountUser): string {
  const source = user.displayName || user.email || "U";
  return Array.from(source)[0].toUpperCase();
}

export function accountLabel(user: AccountUser): string {
  return user.displayName || user.email || "";
}
