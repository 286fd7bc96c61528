// The shell's scripts: the page's loader and the offline worker, each run as a classic script.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: "script" },
  },
  {
    files: ["**/loader.js"],
    // window.pwa is written by the line above the file (the server's per-site settings).
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    files: ["**/worker.js"],
    // The server writes the lines above the file that name these.
    languageOptions: {
      globals: {
        ...globals.serviceworker,
        version: "readonly",
        cacheName: "readonly",
        resourcesToCache: "readonly",
      },
    },
  },
];
