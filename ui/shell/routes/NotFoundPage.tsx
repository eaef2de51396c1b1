import { useEffect } from "react";
import "./not-found.css";

export const NOT_FOUND_TITLE = "404: This page could not be found.";

export function NotFoundPage() {
  useEffect(() => {
    document.title = NOT_FOUND_TITLE;
  }, []);
  return (
    <div className="not-found">
      <div>
        <h1 className="not-found__code">404</h1>
        <div className="not-found__text">
          <h2>This page could not be found.</h2>
        </div>
      </div>
    </div>
  );
}
