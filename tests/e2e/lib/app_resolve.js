// How an app's Chromium test, wherever its file is, finds what the repository's tests use:
// `pwa-e2e` is ./app.js, and a package that node finds nowhere above the test's own folder is
// looked for from here, where tests/e2e/node_modules holds playwright-core.
const library = new URL("./app.js", import.meta.url).href;

export async function resolve(specifier, context, nextResolve) {
  if (specifier === "pwa-e2e") return { url: library, shortCircuit: true };
  try {
    return await nextResolve(specifier, context);
  } catch (error) {
    const bare = !/^(\.|\/|[a-z]+:)/.test(specifier);
    if (!bare || error?.code !== "ERR_MODULE_NOT_FOUND") throw error;
    return nextResolve(specifier, { ...context, parentURL: library });
  }
}
