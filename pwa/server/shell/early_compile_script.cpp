#include <openssl/evp.h>

#include <string>

#include "pwa/base/base64.h"
#include "pwa/server/shell/shell.h"

namespace pwa::server {

namespace {

// Kept free of "&", "<" and ">", which the page writer would escape: the hash is of the text as
// it stands between the tags.
std::string make_script() {
  return "window.pwaWasm = { compiled: null };\n"
         "window.pwaWasm.compiling = WebAssembly.compileStreaming(fetch(\"" +
         std::string(wasm_path) +
         "\")).then(\n"
         "  function (module) { return window.pwaWasm.compiled = module; },\n"
         "  function () { return null; });\n";
}

}  // namespace

std::string_view early_compile_script() {
  static const std::string script = make_script();
  return script;
}

std::string early_compile_script_source() {
  auto script = early_compile_script();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr);
  return "'sha256-" +
         base64_encode(std::string_view(reinterpret_cast<const char*>(digest), length)) + "'";
}

}  // namespace pwa::server
