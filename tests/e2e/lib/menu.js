// The responsive menu as a person sees it: which of its three parts are displayed.
import assert from "node:assert/strict";
import { defaultTimeoutMs } from "./browser.js";

const root = "#app-pre-render .main > .left > div:first-child";
export const pane = `${root} > div:nth-child(1)`;
export const buttonBox = `${root} > div:nth-child(2)`;
export const overlay = `${root} > div:nth-child(3)`;
export const menuButton = `${buttonBox} .pwa-menu-button`;

export const wide = { pane: "block", button: "none", overlay: "none", right: "block" };
export const narrow = { pane: "none", button: "block", overlay: "none", right: "block" };
export const open = { pane: "none", button: "block", overlay: "block", right: "none" };

// One expression for reading the state, so a single read and a wait see the same thing.
const readState = `(() => {
  const display = (selector) => {
    const element = document.querySelector(selector);
    return element ? getComputedStyle(element).display : "missing";
  };
  return {
    pane: display(${JSON.stringify(pane)}),
    button: display(${JSON.stringify(buttonBox)}),
    overlay: display(${JSON.stringify(overlay)}),
    right: display("#right"),
  };
})()`;

export function menuState(page) {
  return page.evaluate(readState);
}

// The app redraws after an event, so the state is awaited rather than read once. The wait
// reads the state from here: a predicate polled inside the page would be evaluated from a
// string there, which the pages' Content-Security-Policy refuses.
export async function waitMenuState(page, expected, what) {
  const deadline = Date.now() + defaultTimeoutMs;
  const matches = (got) => Object.keys(expected).every((key) => got[key] === expected[key]);
  let got = await menuState(page);
  while (!matches(got) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    got = await menuState(page);
  }
  // Shows what the menu looked like instead of a bare time-out.
  if (!matches(got)) assert.deepEqual(got, expected, what);
}
