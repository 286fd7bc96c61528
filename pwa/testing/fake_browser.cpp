#include "pwa/testing/fake_browser.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace pwa::testing {

FakeBrowser::FakeBrowser(std::string origin)
    : page_container_(document_.create_element("div")), origin_(std::move(origin)) {
  page_container_->attributes.emplace_back("id", "app-pre-render");
}

FakeBrowser::~FakeBrowser() {
  engine_.reset();
}

void FakeBrowser::open(const App& app, const std::string& path) {
  app_ = &app;
  history_.assign(1, origin_ + path);
  history_index_ = 0;
  load(origin_ + path);
}

void FakeBrowser::reload_page() {
  load(url_);
}

void FakeBrowser::load(std::string url) {
  // Whatever the old page still waited for never reaches it.
  engine_.reset();
  loop_.clear();
  for (auto& sent : requests_) sent.answered = true;
  for (auto* child : std::vector<FakeNode*>(page_container_->children)) FakeDocument::detach(child);
  for (auto* written : document_.parse(page_markup_))
    FakeDocument::append(page_container_, written);
  url_ = std::move(url);
  hydration_answers_.read(server_answers_);
  engine_ = std::make_unique<engine::Engine>(*this, app_->router(), app_->global_handlers());
  app_->set_up(*engine_);
  engine_->start();
  run_until_idle();
}

void FakeBrowser::run_until_idle() {
  // Bounded, so that a page that keeps scheduling work fails its test instead of hanging it.
  for (int steps = 0; !loop_.empty() && steps < 100000; ++steps) {
    auto callback = std::move(loop_.front());
    loop_.pop_front();
    callback();
  }
}

std::vector<FakeNode*> FakeBrowser::find_all(std::string_view selector) {
  std::vector<FakeNode*> found;
  for (auto* child : page_container_->children) {
    auto below = query_all(child, selector);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

FakeNode* FakeBrowser::find(std::string_view selector) {
  auto found = find_all(selector);
  return found.empty() ? nullptr : found.front();
}

std::string FakeBrowser::page_path() {
  std::string_view rest = std::string_view(url_).substr(origin_.size());
  auto end = rest.find_first_of("?#");
  return std::string(rest.substr(0, end));
}

FakeNode* FakeBrowser::node(engine::DomNode handle) const {
  return handles_.at(handle);
}

engine::DomNode FakeBrowser::handle_of(FakeNode* fake) {
  auto found = handle_by_node_.find(fake);
  if (found != handle_by_node_.end()) return found->second;
  handles_.push_back(fake);
  auto handle = static_cast<engine::DomNode>(handles_.size() - 1);
  handle_by_node_[fake] = handle;
  return handle;
}

namespace {

// An element's attributes as the page's markup holds them, with the styles, which the DOM
// here keeps apart, written back as one attribute.
std::vector<std::pair<std::string, std::string>> markup_attributes(const FakeNode& element) {
  auto out = element.attributes;
  if (!element.styles.empty()) {
    std::string styles;
    for (const auto& [property, value] : element.styles) styles += property + ":" + value + ";";
    out.emplace_back("style", std::move(styles));
  }
  return out;
}

const std::string* value_of(const std::vector<std::pair<std::string, std::string>>& attributes,
                            std::string_view name) {
  for (const auto& attribute : attributes) {
    if (attribute.first == name) return &attribute.second;
  }
  return nullptr;
}

// The attributes after the tag in WrittenNode's fields.
std::vector<std::pair<std::string, std::string>> split_attributes(std::string_view fields) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto at = fields.find('\0'); at != std::string_view::npos;) {
    auto name_end = fields.find('\0', at + 1);
    auto value_end = fields.find('\0', name_end + 1);
    out.emplace_back(fields.substr(at + 1, name_end - at - 1),
                     fields.substr(name_end + 1, value_end - name_end - 1));
    at = value_end;
  }
  return out;
}

}  // namespace

engine::TakenNode FakeBrowser::take_server_node(engine::DomNode parent, std::size_t index,
                                                const engine::WrittenNode& shown) {
  FakeNode* container = parent ? node(parent) : page_container_;
  engine::TakenNode taken;
  if (index >= container->children.size()) return taken;
  FakeNode* written = container->children[index];
  taken.dom = handle_of(written);
  taken.how = engine::TakenNode::How::same;
  using Kind = Node::Kind;
  if (shown.kind == Kind::text) {
    if (!written->is_text) {
      taken.how = engine::TakenNode::How::other;
      taken.difference = "tag " + written->tag;
    } else if (written->text != shown.fields) {
      taken.how = engine::TakenNode::How::mended;
      taken.difference = "text";
      written->text = shown.fields;
    }
    return taken;
  }
  if (shown.kind == Kind::raw_html) {
    std::string expected = "<div></div>";
    for (auto* top : document_.parse(shown.fields)) {
      if (!top->is_text) {
        expected = top->outer_html();
        break;
      }
    }
    if (written->outer_html() != expected) {
      taken.how = engine::TakenNode::How::other;
      taken.difference = "raw HTML";
    }
    return taken;
  }
  if (written->is_text ||
      written->tag != std::string_view(shown.fields).substr(0, shown.fields.find('\0'))) {
    taken.how = engine::TakenNode::How::other;
    taken.difference = "tag " + (written->is_text ? std::string("#text") : written->tag);
    return taken;
  }
  auto wanted = split_attributes(shown.fields);
  auto have = markup_attributes(*written);
  // As the page's side says it: an attribute shown with another value first, then one the
  // server wrote that isn't shown.
  for (const auto& attribute : wanted) {
    const std::string* value = value_of(have, attribute.first);
    if (!value || *value != attribute.second) {
      taken.difference = "attribute " + attribute.first;
      break;
    }
  }
  for (const auto& attribute : have) {
    if (!taken.difference.empty()) break;
    if (!value_of(wanted, attribute.first)) taken.difference = "attribute " + attribute.first;
  }
  if (!taken.difference.empty()) {
    taken.how = engine::TakenNode::How::mended;
    count(WriteEffect::mend_attributes);
    written->attributes.clear();
    written->styles.clear();
    for (auto& [name, value] : wanted) {
      if (name != "style") {
        written->attributes.emplace_back(name, value);
        continue;
      }
      for (std::string_view rest = value; !rest.empty();) {
        auto entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        auto colon = entry.find(':');
        written->styles.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
      }
    }
  }
  return taken;
}

std::string FakeBrowser::drop_server_nodes(engine::DomNode parent, std::size_t index) {
  FakeNode* container = parent ? node(parent) : page_container_;
  if (index >= container->children.size()) return "";
  FakeNode* first = container->children[index];
  std::string name = first->is_text ? "#text" : first->tag;
  while (container->children.size() > index) FakeDocument::detach(container->children.back());
  return name;
}

engine::DomNode FakeBrowser::create_element(std::string_view tag) {
  count(DomEdit::create_element);
  return handle_of(document_.create_element(std::string(tag)));
}

engine::DomNode FakeBrowser::create_text(std::string_view text) {
  count(DomEdit::create_text);
  return handle_of(document_.create_text(std::string(text)));
}

engine::DomNode FakeBrowser::create_raw_html(std::string_view html) {
  count(DomEdit::create_raw_html);
  for (auto* top : document_.parse(html)) {
    if (!top->is_text) return handle_of(top);
  }
  return handle_of(document_.create_element("div"));
}

void FakeBrowser::set_text(engine::DomNode handle, std::string_view text) {
  count(DomEdit::set_text);
  node(handle)->text = text;
}

void FakeBrowser::set_attribute(engine::DomNode handle, std::string_view name,
                                std::string_view value) {
  count(DomEdit::set_attribute, name);
  auto& attributes = node(handle)->attributes;
  for (auto& [key, current] : attributes) {
    if (key == name) {
      current = value;
      return;
    }
  }
  attributes.emplace_back(name, value);
}

void FakeBrowser::set_property(engine::DomNode handle, std::string_view name,
                               std::string_view value) {
  FakeNode* control = node(handle);
  std::string given(value);
  if (is_boolean_property(name) && !given.empty()) given = "true";
  // As the page's side does: only a state that differs from the shown one is written.
  if (control->property(name) == given) return;
  count(DomEdit::set_property, name);
  control->properties[std::string(name)] = std::move(given);
}

void FakeBrowser::remove_attribute(engine::DomNode handle, std::string_view name) {
  count(DomEdit::remove_attribute, name);
  std::erase_if(node(handle)->attributes, [&](const auto& a) { return a.first == name; });
}

void FakeBrowser::set_style(engine::DomNode handle, std::string_view property,
                            std::string_view value) {
  count(DomEdit::set_style, property);
  auto& styles = node(handle)->styles;
  for (auto& [key, current] : styles) {
    if (key == property) {
      current = value;
      return;
    }
  }
  styles.emplace_back(property, value);
}

void FakeBrowser::remove_style(engine::DomNode handle, std::string_view property) {
  count(DomEdit::remove_style, property);
  std::erase_if(node(handle)->styles, [&](const auto& s) { return s.first == property; });
}

void FakeBrowser::add_listener(engine::DomNode handle, EventKind kind,
                               engine::ListenerId listener) {
  node(handle)->listeners.emplace(kind, listener);
}

void FakeBrowser::remove_listener(engine::DomNode handle, EventKind kind,
                                  engine::ListenerId listener) {
  auto& listeners = node(handle)->listeners;
  for (auto it = listeners.lower_bound(kind); it != listeners.upper_bound(kind); ++it) {
    if (it->second == listener) {
      listeners.erase(it);
      return;
    }
  }
}

void FakeBrowser::append_child(engine::DomNode parent, engine::DomNode child) {
  count(DomEdit::append_child);
  FakeDocument::append(node(parent), node(child));
}

void FakeBrowser::insert_before(engine::DomNode parent, engine::DomNode child,
                                engine::DomNode before) {
  count(DomEdit::insert_before);
  auto* moved = node(child);
  if (moved->parent) count(WriteEffect::move);
  if (before == 0) {
    FakeDocument::append(node(parent), moved);
    return;
  }
  auto* next = node(before);
  if (next == moved) return;  // before itself: where it is
  // A real DOM refuses a reference node that is not the parent's child: so does this one.
  if (next->parent != node(parent)) {
    errors_.emplace_back("insert_before: the reference node is not a child of the parent");
    return;
  }
  FakeDocument::detach(moved);
  auto& siblings = node(parent)->children;
  siblings.insert(std::find(siblings.begin(), siblings.end(), next), moved);
  moved->parent = node(parent);
}

void FakeBrowser::replace(engine::DomNode old_node, engine::DomNode replacement) {
  count(DomEdit::replace);
  FakeDocument::replace(node(old_node), node(replacement));
}

void FakeBrowser::remove(engine::DomNode handle) {
  count(DomEdit::remove);
  FakeDocument::detach(node(handle));
}

void FakeBrowser::release(engine::DomNode handle) {
  if (handle == 0 || handle >= handles_.size() || !handles_[handle]) return;
  handle_by_node_.erase(handles_[handle]);
  handles_[handle] = nullptr;
}

engine::DomNode FakeBrowser::keep_shape(engine::DomNode root) {
  count(DomEdit::keep_shape);
  return handle_of(document_.copy(*node(root)));
}

void FakeBrowser::clone_shape(engine::DomNode kept) {
  count(DomEdit::clone_shape);
  if (!copying_.empty())
    errors_.emplace_back("clone_shape: the last copy's nodes were not all taken");
  copying_.clear();
  // In document order, as the engine takes them.
  std::vector<FakeNode*> pending = {document_.copy(*node(kept))};
  while (!pending.empty()) {
    FakeNode* next = pending.back();
    pending.pop_back();
    copying_.push_back(next);
    pending.insert(pending.end(), next->children.rbegin(), next->children.rend());
  }
  std::reverse(copying_.begin(), copying_.end());
}

engine::DomNode FakeBrowser::copied_node() {
  if (copying_.empty()) {
    errors_.emplace_back("copied_node: the copy has no more nodes");
    return handle_of(document_.create_element("div"));
  }
  FakeNode* next = copying_.back();
  copying_.pop_back();
  return handle_of(next);
}

void FakeBrowser::show_page(engine::DomNode root) {
  writes_when_shown_ = writes_;
  hydration_answers_.clear();
  if (page_container_->children.size() == 1 && page_container_->children.front() == node(root))
    return;
  for (auto* child : std::vector<FakeNode*>(page_container_->children)) FakeDocument::detach(child);
  FakeDocument::append(page_container_, node(root));
}

namespace {

engine::EventData pointer_at(int x, int y) {
  engine::EventData data;
  data.has_pointer = true;
  data.client_x = x;
  data.client_y = y;
  return data;
}

}  // namespace

bool FakeBrowser::dispatch(FakeNode* target, EventKind kind, engine::EventData data) {
  data.value = target->value();
  data.checked = target->checked();
  // Listeners are gathered first: the handlers may change the tree the event travels up.
  std::vector<engine::ListenerId> listeners;
  bool bubbles = kind != EventKind::focus && kind != EventKind::blur;
  for (FakeNode* at = target; at; at = bubbles ? at->parent : nullptr) {
    for (auto it = at->listeners.lower_bound(kind); it != at->listeners.upper_bound(kind); ++it) {
      listeners.push_back(it->second);
    }
  }
  bool prevented = false;
  for (auto listener : listeners) {
    if (events_ && events_->on_event(listener, data)) prevented = true;
  }
  return prevented;
}

bool FakeBrowser::click(FakeNode* target) {
  // A check box turns over before the click's handlers see it, and back when one cancels it.
  const auto* type = target->attribute("type");
  bool check_box = target->tag == "input" && type && (*type == "checkbox" || *type == "radio");
  bool was_checked = target->checked();
  if (check_box) target->properties["checked"] = was_checked && *type == "checkbox" ? "" : "true";
  bool prevented = dispatch(target, EventKind::click, pointer_at(0, 0));
  if (check_box && prevented) target->properties["checked"] = was_checked ? "true" : "";
  if (check_box && !prevented && target->checked() != was_checked) {
    dispatch(target, EventKind::input, {});
    dispatch(target, EventKind::change, {});
  }
  if (!prevented) {
    for (FakeNode* at = target; at; at = at->parent) {
      const std::string* href = at->tag == "a" ? at->attribute("href") : nullptr;
      if (!href) continue;
      std::string url = href->starts_with("/") ? origin_ + *href : *href;
      if (url.starts_with(origin_ + "/")) {
        std::string path = url.substr(origin_.size());
        path = path.substr(0, path.find_first_of("?#"));
        if (events_ && events_->on_link(path)) {
          prevented = true;
          history_.resize(history_index_ + 1);
          history_.push_back(url);
          history_index_ = history_.size() - 1;
          url_ = url;
        }
      }
      break;
    }
  }
  run_until_idle();
  return prevented;
}

void FakeBrowser::type(FakeNode* input, std::string value) {
  input->properties["value"] = std::move(value);
  dispatch(input, EventKind::input, {});
  dispatch(input, EventKind::change, {});
  run_until_idle();
}

void FakeBrowser::choose(FakeNode* select, const std::string& value) {
  for (auto* option : query_all(select, "option")) {
    option->properties["selected"] = option->value() == value ? "true" : "";
  }
  select->properties["value"] = value;
  dispatch(select, EventKind::input, {});
  dispatch(select, EventKind::change, {});
  run_until_idle();
}

void FakeBrowser::press_key(FakeNode* target, const std::string& key) {
  engine::EventData data;
  data.key = key;
  dispatch(target, EventKind::key_down, data);
  run_until_idle();
  dispatch(target, EventKind::key_up, data);
  run_until_idle();
}

void FakeBrowser::focus(FakeNode* target) {
  if (focused_ == target) return;
  blur();
  focused_ = target;
  dispatch(target, EventKind::focus, {});
  run_until_idle();
}

void FakeBrowser::blur() {
  FakeNode* left = std::exchange(focused_, nullptr);
  if (!left) return;
  dispatch(left, EventKind::blur, {});
  run_until_idle();
}

bool FakeBrowser::submit(FakeNode* form) {
  bool prevented = dispatch(form, EventKind::submit, {});
  run_until_idle();
  return prevented;
}

void FakeBrowser::mouse_over(FakeNode* target, int x, int y) {
  dispatch(target, EventKind::mouse_over, pointer_at(x, y));
  run_until_idle();
}

void FakeBrowser::mouse_move(FakeNode* target, int x, int y) {
  dispatch(target, EventKind::mouse_move, pointer_at(x, y));
  run_until_idle();
}

void FakeBrowser::mouse_out(FakeNode* target, int x, int y) {
  dispatch(target, EventKind::mouse_out, pointer_at(x, y));
  run_until_idle();
}

void FakeBrowser::resize(int width) {
  width_ = width;
  if (events_) events_->on_resize();
  run_until_idle();
}

void FakeBrowser::back() {
  if (history_index_ == 0) return;
  url_ = history_[--history_index_];
  if (events_) events_->on_history(page_path());
  run_until_idle();
}

void FakeBrowser::forward() {
  if (history_index_ + 1 >= history_.size()) return;
  url_ = history_[++history_index_];
  if (events_) events_->on_history(page_path());
  run_until_idle();
}

void FakeBrowser::signal_app_update() {
  app_update_available_ = true;
  if (events_) events_->on_app_update();
  run_until_idle();
}

void FakeBrowser::post_action(Action action) {
  engine_->post_action(std::move(action));
  run_until_idle();
}

void FakeBrowser::serve(const std::string& url, int status, std::string body) {
  scripted_[url] = {HttpResponse{status, std::move(body)}, "", false};
}

void FakeBrowser::serve_error(const std::string& url, std::string error) {
  scripted_[url] = {std::nullopt, std::move(error), false};
}

void FakeBrowser::hold(const std::string& url) {
  scripted_[url] = {std::nullopt, "", true};
}

int FakeBrowser::count_requests(const std::string& url) const {
  return static_cast<int>(
      std::count_if(requests_.begin(), requests_.end(),
                    [&](const SentRequest& r) { return r.request.url == url; }));
}

void FakeBrowser::fetch(HttpRequest request, HttpCallback done) {
  if (auto answered = hydration_answers_.take(request)) return done(std::move(*answered));
  auto& sent = requests_.emplace_back();
  sent.request = request;
  sent.answer = [this, &sent, done = std::move(done)](Result<HttpResponse> result) {
    if (sent.answered) return;
    sent.answered = true;
    post([done, result = std::move(result)] { done(result); });
  };
  auto scripted = scripted_.find(request.url);
  if (scripted == scripted_.end()) {
    sent.answer(Error{"dial tcp: connection refused"});
  } else if (scripted->second.response) {
    sent.answer(*scripted->second.response);
  } else if (!scripted->second.held) {
    sent.answer(Error{scripted->second.error});
  }
}

void FakeBrowser::sha256(std::string data, Callback<void(Result<std::string>)> done) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  std::string bytes(reinterpret_cast<char*>(digest), length);
  post([done = std::move(done), bytes] { done(bytes); });
}

Result<std::optional<std::string>> FakeBrowser::local_storage_get(const std::string& key) {
  if (storage_fails_) return Error{"local storage is not available"};
  auto found = storage_.find(key);
  if (found == storage_.end()) return std::optional<std::string>();
  return std::optional<std::string>(found->second);
}

Result<bool> FakeBrowser::local_storage_set(const std::string& key, const std::string& value) {
  if (storage_fails_) return Error{"local storage is not available"};
  storage_[key] = value;
  return true;
}

void FakeBrowser::print(std::string_view text) {
  partial_line_ += text;
  std::size_t end;
  while ((end = partial_line_.find('\n')) != std::string::npos) {
    console_.push_back(partial_line_.substr(0, end));
    partial_line_.erase(0, end + 1);
  }
}

namespace {

// The edits whose operands name an attribute, a style property or a DOM property.
bool names_what_it_writes(engine::DomEdit edit) {
  using engine::DomEdit;
  return edit == DomEdit::set_attribute || edit == DomEdit::remove_attribute ||
         edit == DomEdit::set_style || edit == DomEdit::remove_style ||
         edit == DomEdit::set_property;
}

}  // namespace

void FakeBrowser::count(DomEdit edit, std::string_view name) {
  ++writes_.edits[{edit, ""}];
  if (!name.empty()) ++writes_.edits[{edit, std::string(name)}];
}

int FakeBrowser::WriteCounts::of(DomEdit edit, std::string_view name) const {
  if (!name.empty() && !names_what_it_writes(edit)) {
    std::fprintf(stderr, "FakeBrowser::writes: edit %u names nothing, asked for \"%.*s\"\n",
                 static_cast<unsigned>(edit), static_cast<int>(name.size()), name.data());
    std::abort();
  }
  auto found = edits.find({edit, std::string(name)});
  return found == edits.end() ? 0 : found->second;
}

int FakeBrowser::WriteCounts::of(WriteEffect effect) const {
  auto found = effects.find(effect);
  return found == effects.end() ? 0 : found->second;
}

}  // namespace pwa::testing
