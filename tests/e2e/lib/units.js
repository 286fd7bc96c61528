// The systemd units as the tests read them, and a unit's program started as systemd would
// start it, without systemd: in its working folder, with its environment and its binds.
import assert from "node:assert/strict";
import { readFileSync, symlinkSync } from "node:fs";
import path from "node:path";
import { freePort, ServerProcess } from "./process.js";

export const unitNames = ["orbelune.service", "orbelune-api.service"];

// A unit's settings as systemd reads them: each key's values in order.
export function unitSettings(file) {
  const settings = new Map();
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const match = line.match(/^([A-Za-z]+)=(.*)$/);
    if (!match) continue;
    settings.set(match[1], [...(settings.get(match[1]) ?? []), match[2]]);
  }
  return settings;
}

// Starts the program of the unit file on a free port named by addressSetting, ready when
// readyPath answers. stateRoot stands for systemd's %S, whose orbelune/ must exist. root is the
// folder the unit's own absolute paths lie under: "/" for an install, the scratch root that a
// package was installed into to run what it holds.
export async function startAsUnit(unitFile, { root = "/", stateRoot, addressSetting, readyPath,
                                              env: extra = {} }) {
  const stateFolder = path.join(stateRoot, "orbelune");
  const expand = (value) => value.replaceAll("%S", stateRoot);
  const rooted = (file) => (file.startsWith("/") && !file.startsWith(stateRoot)
                              ? path.join(root, file) : file);
  const settings = unitSettings(unitFile);
  assert.equal(expand(settings.get("WorkingDirectory")[0]), stateFolder);
  // A read-only bind of the unit becomes a link here.
  for (const bind of settings.get("BindReadOnlyPaths") ?? []) {
    const [source, target] = bind.split(":").map(expand);
    symlinkSync(rooted(source), target);
  }
  const env = Object.fromEntries((settings.get("Environment") ?? []).map((entry) => {
    const [name, ...value] = expand(entry).split("=");
    return [name, rooted(value.join("="))];
  }));
  const port = await freePort();
  const server = new ServerProcess({
    program: rooted(settings.get("ExecStart")[0]),
    cwd: stateFolder,
    port,
    readyPath,
    env: { ...env, [addressSetting]: `127.0.0.1:${port}`, ...extra },
  });
  await server.start();
  return server;
}
