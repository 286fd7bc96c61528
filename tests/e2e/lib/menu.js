// The responsive menu as a person sees it: which of its three parts are displayed.
import assert from "node:assert/strict";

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

// The app redraws after an event, so the state is awaited rather than read once.
export async function waitMenuState(page, expected, what) {
  const matches = `(() => {
    const got = ${readState};
    const want = ${JSON.stringify(expected)};
    return Object.keys(want).every((key) => got[key] === want[key]);
  })()`;
  try {
    await page.waitForFunction(matches, null, { polling: 50 });
  } catch (err) {
    // Shows what the menu looked like instead of a bare time-out.
    assert.deepEqual(await menuState(page), expected, `${what} (${err.message.split("\n")[0]})`);
    throw err;
  }
}
