// HTML fragments of web/ as the page shows them in its boxes.
import { readFileSync } from "node:fs";
import path from "node:path";
import { repoRoot } from "./process.js";

export const fragmentText = (url) =>
  readFileSync(path.join(repoRoot, url.replace(/^\//, "")), "utf8");

// A box shows a fragment inside two wrappers of its own. Both sides go through the browser's
// parser, so the comparison is of the same tree, not of two spellings of it.
export function waitFragment(page, box, url) {
  return page.waitForFunction(({ box, text }) => {
    const shown = document.querySelector(box)?.querySelector(":scope > div > div");
    if (!shown) return false;
    const parsed = document.createElement("template");
    parsed.innerHTML = text;
    return shown.innerHTML === parsed.innerHTML;
  }, { box, text: fragmentText(url) }, { polling: 50 }).catch(async (err) => {
    const got = await page.evaluate((box) =>
      document.querySelector(box)?.innerHTML.slice(0, 300), box);
    throw new Error(`${box} does not show ${url}: ${JSON.stringify(got)} ` +
                    `(${err.message.split("\n")[0]})`);
  });
}
