// Stands in for the external host of the song files, so the offline worker can cache them
// without leaving the machine. The certificate is made for this run and thrown away after.
import https from "node:https";
import path from "node:path";
import { makeCertificate } from "./certificate.js";
import { makeTempDir, removeTempDir } from "./process.js";

const contentTypes = {
  ".mp3": "audio/mpeg",
  ".opus": "audio/ogg",
  ".m4a": "audio/mp4",
  ".wav": "audio/wav",
};

// A tenth of a second of 8 kHz mono 8-bit silence: small, and a file any player accepts.
export function silentWav(samples = 800, rate = 8000) {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + samples, 4);
  header.write("WAVE", 8);
  header.write("fmt ", 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28); // bytes per second
  header.writeUInt16LE(1, 32); // block align
  header.writeUInt16LE(8, 34); // bits per sample
  header.write("data", 36);
  header.writeUInt32LE(samples, 40);
  return Buffer.concat([header, Buffer.alloc(samples, 0x80)]);
}


export async function startSongServer({ hosts = [] } = {}) {
  const dir = makeTempDir("orbelune-songs-");
  try {
    const { key, cert, spkiHash } = await makeCertificate(dir, hosts);
    const body = silentWav();
    const requests = [];
    const server = https.createServer({ key, cert }, (req, res) => {
      const pathname = new URL(req.url, "https://localhost").pathname;
      requests.push({ method: req.method, path: pathname, host: req.headers.host });
      const type = contentTypes[path.extname(pathname).toLowerCase()] ?? "application/octet-stream";
      res.writeHead(200, {
        "Content-Type": type,
        "Content-Length": body.length,
        "Access-Control-Allow-Origin": "*",
        "Cache-Control": "no-store",
      });
      res.end(req.method === "HEAD" ? undefined : body);
    });
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(0, "127.0.0.1", resolve);
    });
    return {
      port: server.address().port,
      spkiHash,
      requests,
      paths: () => [...new Set(requests.map((r) => r.path))],
      close: async () => {
        server.closeAllConnections();
        await new Promise((resolve) => server.close(resolve));
        removeTempDir(dir);
      },
    };
  } catch (err) {
    removeTempDir(dir);
    throw err;
  }
}
