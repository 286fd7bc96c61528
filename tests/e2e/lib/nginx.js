// nginx serving the repository's own deployment recipe, docs/deploy/nginx.conf, inside an http
// block like the stock one: only its ports, its certificate, its folder and the API's address
// are moved to the test's, so what is tested is what a reader copies.
import { accessSync, constants, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { repoRoot, ServerProcess } from "./process.js";

export const recipePath = path.join(repoRoot, "docs/deploy/nginx.conf");

// The things the recipe tells its reader to adjust, as it writes them.
const recipeHttpPort = "listen 80;";
const recipeHttpsPort = "listen 443 ssl http2;";
// Loopback only: the IPv6 listeners go.
const recipeIpv6Ports = ["listen [::]:80;", "listen [::]:443 ssl http2;"];
const recipeCertificate = "/etc/letsencrypt/live/orbelune.example/fullchain.pem";
const recipeKey = "/etc/letsencrypt/live/orbelune.example/privkey.pem";
const recipeFolder = "/srv/orbelune";
const recipeApi = "127.0.0.1:8001";
const brotliModule = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so";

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

export function adjustedRecipe({ httpPort, port, certificate, folder, apiAddress }) {
  let text = readFileSync(recipePath, "utf8");
  text = replaceAll(text, recipeHttpPort, `listen 127.0.0.1:${httpPort};`);
  text = replaceAll(text, recipeHttpsPort, `listen 127.0.0.1:${port} ssl http2;`);
  for (const listen of recipeIpv6Ports) text = replaceAll(text, listen, "");
  text = replaceAll(text, recipeCertificate, certificate.certPath);
  text = replaceAll(text, recipeKey, certificate.keyPath);
  text = replaceAll(text, recipeFolder, folder);
  return replaceAll(text, recipeApi, apiAddress);
}

// Debian's stock http block in the parts that matter to a server block (the type table and its
// default); the rest keeps nginx's files inside the test's folder.
function mainConfig(dir, serverBlock) {
  const temp = (name) => path.join(dir, "nginx-temp", name);
  // Debian's package of the module loads it from modules-enabled, which this file doesn't read.
  return `load_module ${brotliModule};
pid ${path.join(dir, "nginx.pid")};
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

// `folder` holds staticsite/ and web/ as the recipe describes, readable by nginx's workers;
// `certificate` (of makeCertificate) is the one HTTPS on `port` shows. Plain HTTP is on
// `httpPort`, which only redirects. `url` is the HTTPS address.
export async function startNginx({ dir, httpPort, port, certificate, folder, apiAddress }) {
  mkdirSync(path.join(dir, "nginx-temp"), { recursive: true });
  const serverBlock = path.join(dir, "orbelune.conf");
  writeFileSync(serverBlock,
                adjustedRecipe({ httpPort, port, certificate, folder, apiAddress }));
  const config = path.join(dir, "nginx.conf");
  writeFileSync(config, mainConfig(dir, serverBlock));
  const server = new ServerProcess({
    program: findNginx(),
    args: ["-p", dir, "-c", config, "-e", "stderr", "-g", "daemon off;"],
    cwd: dir,
    port: httpPort,
    readyStatus: 301,
  });
  await server.start();
  return {
    url: `https://127.0.0.1:${port}`,
    httpUrl: server.url,
    port,
    stop: () => server.stop(),
  };
}
