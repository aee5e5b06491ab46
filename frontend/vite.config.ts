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
    // One script bundle and one style sheet: the executable embeds whatever lands here.
    cssCodeSplit: false,
    modulePreload: false,
    chunkSizeWarningLimit: 4096,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
  },
});
