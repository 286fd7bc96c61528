// The free-port start of the test servers: a start that loses its port to someone else moves to
// another port, and a failure of any other kind is not hidden by retrying.
import assert from "node:assert/strict";
import net from "node:net";
import { test } from "node:test";
import { makeTempDir, removeTempDir, ServerProcess, startOnFreePort } from "./lib/process.js";

function holdPort(port) {
  return new Promise((resolve, reject) => {
    const holder = net.createServer();
    holder.once("error", reject);
    holder.listen(port, "127.0.0.1", () => resolve(holder));
  });
}

test("a server whose port was taken meanwhile is started again on another", async () => {
  const dir = makeTempDir("orbelune-port-");
  const ports = [];
  let holder;
  let server;
  try {
    server = await startOnFreePort(async (port) => {
      ports.push(port);
      if (ports.length === 1) holder = await holdPort(port);
      const process = new ServerProcess({
        program: "build/native/orbelune", cwd: dir, port,
        env: { ORBELUNE_ADDRESS: `127.0.0.1:${port}` },
      });
      await process.start();
      return process;
    });
    assert.equal(ports.length, 2);
    assert.notEqual(server.port, ports[0]);
    const response = await fetch(`${server.url}/`);
    await response.arrayBuffer();
    assert.equal(response.status, 200);
  } finally {
    await server?.stop();
    holder?.close();
    removeTempDir(dir);
  }
});

test("a start that fails for another reason fails at once", async () => {
  let calls = 0;
  await assert.rejects(
    startOnFreePort(async () => {
      calls++;
      throw new Error("not a port problem");
    }),
    /not a port problem/);
  assert.equal(calls, 1);
});
