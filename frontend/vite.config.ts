import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    // The only runtime is the WebKitGTK 2.50 web view, which runs modern ES as it is. Lowering
    // newer syntax rewrote xterm.js's mode-report handler into code that throws (vim froze the
    // terminal), so nothing is down-levelled.
    target: "es2023",
    emptyOutDir: true,
    // One style sheet and the scripts (the page's and the terminal's, loaded with the first
    // terminal): the executable embeds whatever lands here.
    cssCodeSplit: false,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
