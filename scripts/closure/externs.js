/**
 * @fileoverview Names the minifier must keep although its own externs of the browser lack
 * them: a DOM method newer than its release, and the object the loader script leaves on
 * window for the module (pwa/server/shell/loader_script.cpp).
 * @externs
 */

/**
 * @param {...(!Node|string)} nodes
 * @return {undefined}
 */
Element.prototype.replaceChildren = function(nodes) {};

/** @type {?} */
Window.prototype.pwa;

/** @record */
function PwaLoaderState() {}
/** @type {!Object<string, string>} */
PwaLoaderState.prototype.settings;
/** @type {boolean} */
PwaLoaderState.prototype.appUpdateAvailable;
/** @return {!Promise<void>} */
PwaLoaderState.prototype.takeUpdate = function() {};
