/*
 * Turns a table of menu items into resource script text, one line per item in table order.
 */
#include "platform/win32/menu_script.h"

namespace qm::win32 {

namespace {

// A resource script string: a quote inside it is written twice.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    // The text a"b comes out as "a""b".
    if (*c == '"') out += '"';
    out += *c;
  }
  return out + '"';
}

}  // namespace

// The name goes in unquoted, so it must be a single script token.
std::string MenuScript(const char* name, const char* title, std::span<const menu::Item> items) {
  std::string out = std::string(name) + " MENU\nBEGIN\n  POPUP " + Quoted(title) + "\n  BEGIN\n";
  for (const menu::Item& item : items) {
    if (menu::IsSeparator(item)) {
      out += "    MENUITEM SEPARATOR\n";
    } else {
      out += "    MENUITEM " + Quoted(item.caption) + ", " + std::to_string(item.command) + "\n";
    }
  }
  // The first END closes the popup, the second the menu.
  return out + "  END\nEND\n";
}

}  // namespace qm::win32
