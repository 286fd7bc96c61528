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
