// nginx serving the repository's own deployment recipe, docs/deploy/nginx.conf, inside an http
// block like the stock one: only its port, its folder and the API's address are moved to the
// test's, so what is tested is what a reader copies.
import { accessSync, constants, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { repoRoot, ServerProcess } from "./process.js";

export const recipePath = path.join(repoRoot, "docs/deploy/nginx.conf");

// The three things the recipe tells its reader to adjust, as it writes them.
const recipePort = "listen 80;";
const recipeFolder = "/srv/orbelune";
const recipeApi = "127.0.0.1:8001";

export function findNginx() {
  const dirs = [...(process.env.PATH ?? "").split(path.delimiter), "/usr/sbin", "/usr/local/sbin"];
  for (const dir of dirs.filter(Boolean)) {
    const candidate = path.join(dir, "nginx");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("no nginx on PATH or in /usr/sbin (run scripts/deps)");
}

function replaceAll(text, from, to) {
  if (!text.includes(from)) throw new Error(`docs/deploy/nginx.conf no longer says ${from}`);
  return text.split(from).join(to);
}

export function adjustedRecipe({ port, folder, apiAddress }) {
  let text = readFileSync(recipePath, "utf8");
  text = replaceAll(text, recipePort, `listen 127.0.0.1:${port};`);
  text = replaceAll(text, recipeFolder, folder);
  return replaceAll(text, recipeApi, apiAddress);
}

// Debian's stock http block in the parts that matter to a server block (the type table and its
// default); the rest keeps nginx's files inside the test's folder.
function mainConfig(dir, serverBlock) {
  const temp = (name) => path.join(dir, "nginx-temp", name);
  return `pid ${path.join(dir, "nginx.pid")};
error_log stderr warn;
worker_processes 1;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  sendfile on;
  access_log off;
  client_body_temp_path ${temp("body")};
  proxy_temp_path ${temp("proxy")};
  fastcgi_temp_path ${temp("fastcgi")};
  uwsgi_temp_path ${temp("uwsgi")};
  scgi_temp_path ${temp("scgi")};
  include ${serverBlock};
}
`;
}

// `folder` holds staticsite/ and web/ as the recipe describes, readable by nginx's workers.
export async function startNginx({ dir, port, folder, apiAddress }) {
  mkdirSync(path.join(dir, "nginx-temp"), { recursive: true });
  const serverBlock = path.join(dir, "orbelune.conf");
  writeFileSync(serverBlock, adjustedRecipe({ port, folder, apiAddress }));
  const config = path.join(dir, "nginx.conf");
  writeFileSync(config, mainConfig(dir, serverBlock));
  const server = new ServerProcess({
    program: findNginx(),
    args: ["-p", dir, "-c", config, "-e", "stderr", "-g", "daemon off;"],
    cwd: dir,
    port,
  });
  await server.start();
  return server;
}
