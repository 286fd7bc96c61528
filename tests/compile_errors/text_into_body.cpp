// A text given to body(), where .text() belongs.
// reason: element_child
#include <string>

#include "pwa/node.h"

pwa::Node greeting(const std::string& name) {
  return pwa::div().body(name);  // error here
}
