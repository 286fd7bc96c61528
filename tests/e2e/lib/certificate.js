// Throw-away self-signed certificates for the HTTPS servers of a test run, and a client that
// trusts exactly one of them.
import { execFile } from "node:child_process";
import { createHash, X509Certificate } from "node:crypto";
import { readFileSync } from "node:fs";
import https from "node:https";
import path from "node:path";
import { promisify } from "node:util";
import { assertHostName } from "./hosts.js";

const run = promisify(execFile);

// A certificate for localhost, 127.0.0.1 and `hosts`, written into `dir` as key.pem and
// cert.pem.
export async function makeCertificate(dir, hosts = []) {
  hosts.forEach(assertHostName);
  const keyPath = path.join(dir, "key.pem");
  const certPath = path.join(dir, "cert.pem");
  const names = ["localhost", ...hosts].map((host) => `DNS:${host}`).join(",");
  await run("openssl", [
    "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
    "-subj", "/CN=localhost",
    "-addext", `subjectAltName=${names},IP:127.0.0.1`,
    "-keyout", keyPath, "-out", certPath,
  ]);
  const cert = readFileSync(certPath);
  // The base64 SHA-256 of the public key is what a browser pins to trust this one certificate.
  const spki = new X509Certificate(cert).publicKey.export({ type: "spki", format: "der" });
  return {
    key: readFileSync(keyPath),
    cert,
    keyPath,
    certPath,
    spkiHash: createHash("sha256").update(spki).digest("base64"),
  };
}

// A GET (or another method, with a body) that trusts `ca` and no other certificate, answered
// as { status, headers, body } with the body's bytes as they came (nothing decoded).
export function httpsRequest(url, { ca, method = "GET", headers = {}, body, localAddress } = {}) {
  return new Promise((resolve, reject) => {
    const request = https.request(url, { method, headers, ca, localAddress }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({
        status: response.statusCode,
        headers: new Headers(Object.entries(response.headers).map(
            ([name, value]) => [name, Array.isArray(value) ? value.join(", ") : value])),
        body: Buffer.concat(chunks),
      }));
    });
    request.on("error", reject);
    request.end(body);
  });
}
