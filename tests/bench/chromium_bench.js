// What the benchmarks run in Chromium share.
import { findChromium } from "../e2e/lib/browser.js";

// Says why and gives false when there is no Chromium to run in.
export function chromiumFound() {
  try {
    findChromium();
    return true;
  } catch (error) {
    console.log(`skipped: ${error.message}`);
    return false;
  }
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Runs in the page, through page.evaluate, which sends the function's source alone: so it calls
// nothing from outside itself. Acts on what `selector` finds: clicks it, or, given `typed`, sets
// its value to that and sends the input event the browser sends for a key. Then waits until
// `done` (an expression) holds and the frame that paints it is drawn, then for the task after
// that frame (its style, layout and paint are done by then), and gives the milliseconds since
// just before the act. Marks bound the same window for a trace that measures script time. What
// the act writes is painted by the next frame; what a frame's callback writes, by that frame, in
// whose callbacks the wait then is: `frameAfter` waits for one more frame all the same.
export async function timedStep({ selector, done, typed, frameAfter = false }) {
  const holds = new Function(`return ${done};`);
  const target = document.querySelector(selector);
  if (!target) throw new Error(`nothing matches ${selector}`);
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  performance.mark("bench-start");
  const start = performance.now();
  if (typed === undefined) {
    target.click();
  } else {
    target.value = typed;
    target.dispatchEvent(new Event("input", { bubbles: true }));
  }
  if (holds()) {
    await frame();
  } else {
    while (!holds()) await frame();
    if (frameAfter) await frame();
  }
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  });
  const elapsed = performance.now() - start;
  performance.mark("bench-end");
  return elapsed;
}
