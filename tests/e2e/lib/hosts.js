// Host names read from the site go into a certificate and a browser flag: only plain DNS names
// may, so no text of theirs can add a rule or an option.
const hostPattern = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$/i;

export function assertHostName(host) {
  if (typeof host !== "string" || host.length > 253 || !hostPattern.test(host)) {
    throw new Error(`not a host name: ${JSON.stringify(host)}`);
  }
  return host;
}
