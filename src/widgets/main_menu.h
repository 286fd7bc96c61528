#pragma once

// The main menu: links to the pages and, once a new version is installed, a notice that
// reloads the page.

#include <string>

#include "pwa/component.h"
#include "pwa/context.h"
#include "pwa/event.h"

namespace orbelune {

class menu final : public pwa::ComponentOf<menu> {
 public:
  bool updateAvailable = false;

  void on_app_update(pwa::Context& context) override;
  void onUpdateClick(pwa::Context& context, pwa::Event& event);
  pwa::Node render() override;
};

menu newMenu();

class menuLink final : public pwa::ComponentOf<menuLink> {
 public:
  std::string IText;
  std::string ILink;

  static auto configuration() { return pwa::fields(&menuLink::IText, &menuLink::ILink); }

  menuLink& Text(const char* text);
  menuLink& Link(const char* address);
  pwa::Node render() override;
};

menuLink newMenuLink();

}  // namespace orbelune
