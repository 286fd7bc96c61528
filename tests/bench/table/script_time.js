// Script time from a Chromium trace: how long the page's main thread ran script between two
// user-timing marks. Layout, style and paint are the browser's and cost the same whichever code
// asked for them; the script inside a window is what a framework decides.

// Trace events that are script running on the main thread: handlers, timers, frames, microtasks
// and what V8 runs for them (compiling included). Nested ones are counted once, as their outermost.
const scriptEvents = new Set([
  "EventDispatch", "EvaluateScript", "v8.evaluateModule", "FunctionCall", "TimerFire",
  "FireIdleCallback", "FireAnimationFrame", "RunMicrotasks", "V8.Execute",
]);

export const traceCategories = [
  "devtools.timeline", "blink.user_timing", "v8.execute", "disabled-by-default-devtools.timeline",
];

// Milliseconds of script between the marks `start` and `end` on the thread that made them.
export function scriptTime(trace, start = "bench-start", end = "bench-end") {
  const events = trace.traceEvents ?? trace;
  const mark = (name) => events.find((e) => e.name === name && e.cat?.includes("blink.user_timing"));
  const from = mark(start);
  const to = mark(end);
  if (!from || !to) throw new Error(`the trace lacks the marks ${start} and ${end}`);
  const intervals = events
    .filter((e) => e.pid === from.pid && e.tid === from.tid && scriptEvents.has(e.name))
    .filter((e) => e.ph === "X" && typeof e.dur === "number")
    .map((e) => [Math.max(e.ts, from.ts), Math.min(e.ts + e.dur, to.ts)])
    .filter(([a, b]) => b > a)
    .sort((x, y) => x[0] - y[0]);
  let total = 0;
  let reached = -Infinity;
  for (const [a, b] of intervals) {
    if (b <= reached) continue;
    total += b - Math.max(a, reached);
    reached = b;
  }
  return total / 1000;
}
