// Loaded by `node --import` before an app's Chromium test (pwa_add_app's E2E files, which may
// live anywhere): puts app_resolve.js's resolver in front of node's own.
import { register } from "node:module";

register("./app_resolve.js", import.meta.url);
