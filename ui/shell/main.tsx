// Entry of every page: the router picks the screen from the address.
import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./styles.css";

// No StrictMode: the "/desktop-auth" page's sign-in effect must run exactly once per load.
const container = document.getElementById("root");
if (container) createRoot(container).render(<App />);
