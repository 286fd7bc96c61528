// What the page itself asked fetch() for, in order, and which answers the app has read.
// The app reads an answer's body and acts on it in the same run of promise callbacks, so once a
// poll sees an answer read, any request the app sends because of it is in the log too: this is
// what lets a test say a request was never sent without waiting for a while.
import { defaultTimeoutMs } from "./browser.js";

export async function logFetches(context) {
  await context.addInitScript(() => {
    const log = [];
    Object.defineProperty(window, "__fetchLog", { value: log });
    const original = window.fetch;
    window.fetch = function (input, init) {
      const entry = {
        method: (init && init.method) || (input instanceof Request ? input.method : "GET"),
        url: new URL(input instanceof Request ? input.url : String(input), location.href).href,
        read: false,
      };
      log.push(entry);
      const answer = original.apply(this, arguments);
      // Attached before the caller's own callbacks, so it runs first on the same answer.
      answer.then((response) => {
        const read = response.arrayBuffer;
        response.arrayBuffer = function () {
          const bytes = read.apply(this, arguments);
          bytes.then(() => { entry.read = true; }, () => { entry.read = true; });
          return bytes;
        };
      }, () => { entry.read = true; });
      return answer;
    };
  });
}

export function fetchLog(page) {
  return page.evaluate(() =>
    window.__fetchLog.map(({ method, url, read }) => ({ method, url, read })));
}

// Waits until the app has read the answer to the `nth` request (from 1) whose path is `path`.
export async function waitAnswerRead(page, path, nth = 1) {
  await page.waitForFunction(({ path, nth }) => {
    const matching = window.__fetchLog.filter((entry) => new URL(entry.url).pathname === path);
    return matching.length >= nth && matching[nth - 1].read;
  }, { path, nth }, { polling: 50, timeout: defaultTimeoutMs });
}
