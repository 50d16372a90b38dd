// platform/win32: the resource script's menu, written from the core's menu table at build time.
#pragma once

#include <span>
#include <string>

#include "shell/menu.h"

namespace qm::win32 {

// The MENU statement `name`: one popup titled `title` holding `items`, in resource script text.
std::string MenuScript(const char* name, const char* title, std::span<const menu::Item> items);

}  // namespace qm::win32
