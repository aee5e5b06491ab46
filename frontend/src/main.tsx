import { createRoot } from "react-dom/client";
import { installFocusReturn } from "./dialogs/focus-return";
import { AppRoot } from "./shell/app-root";
import "./styles/theme.css";
import "./styles/controls.css";
import "./styles/shell.css";
import "./styles/connections.css";
import "./styles/dialogs.css";

installFocusReturn();
const container = document.getElementById("root");
if (container) createRoot(container).render(<AppRoot />);
