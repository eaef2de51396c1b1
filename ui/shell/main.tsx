// Entry of every page: the router picks the screen from the address.
import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./styles.css";

const container = document.getElementById("root");
if (container) createRoot(container).render(<App />);
