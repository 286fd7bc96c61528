#pragma once

// The app's two pages: "/" shows every item, "/done" the done ones, each through the same list.
// Its text box adds an item on Enter, each row's box marks it done, its button removes it.

#include <string>
#include <vector>

#include "examples/todo/todo_list.h"
#include "pwa/component.h"

namespace todo {

class TodoList final : public pwa::ComponentOf<TodoList> {
 public:
  static auto configuration() { return pwa::fields(&TodoList::Ionly_done); }

  void on_mount(pwa::Context& context) override;
  pwa::Node render() override;

  bool Ionly_done = false;
  std::vector<Item> items;
  std::string draft;

 private:
  void add(pwa::Context& context);
  void save(pwa::Context& context);
  pwa::Node row(const Item& item);
};

class AllPage final : public pwa::ComponentOf<AllPage> {
 public:
  pwa::PageHead head() const override { return {"Todo", ""}; }
  pwa::Node render() override { return TodoList(); }
};

class DonePage final : public pwa::ComponentOf<DonePage> {
 public:
  pwa::PageHead head() const override { return {"Done - Todo", ""}; }
  pwa::Node render() override;
};

}  // namespace todo
