// A count of DOM writes by an edit that does not exist: the edit's name is misspelt.
// reason: create_elemnt
#include "pwa/testing/fake_browser.h"

int created(const pwa::testing::FakeBrowser& browser) {
  return browser.writes(pwa::testing::FakeBrowser::DomEdit::create_elemnt);  // error here
}
