import { useEffect } from "react";
import { PRIVACY_POLICY, PRIVACY_TITLE } from "./privacyPolicy";

export function PrivacyPage() {
  useEffect(() => {
    document.title = PRIVACY_TITLE;
  }, []);
  return (
    <div className="h-screen overflow-y-auto">
      <article className="mx-auto max-w-3xl px-6 py-12 leading-relaxed">
        {PRIVACY_POLICY.map((policy) => (
          <section key={policy.lang} lang={policy.lang} className="mb-12">
            <h1 className="mb-2 text-2xl font-bold">{policy.title}</h1>
            <p className="mb-6 text-sm text-white/60">{policy.effective}</p>
            {policy.sections.map((section) => (
              <div key={section.heading} className="mb-4">
                <h2 className="mb-1 text-lg font-semibold">{section.heading}</h2>
                <p className="text-white/80">{section.body}</p>
              </div>
            ))}
          </section>
        ))}
      </article>
    </div>
  );
}
