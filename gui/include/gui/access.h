#pragma once

// The accessibility log: every widget reports its role, label (its text), selected and enabled
// state and rectangle once per frame. Context::access_log() holds the last finished frame's
// nodes, in the order the widgets were drawn; tests query it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/geometry.h"
#include "gui/id.h"

namespace tolvane::gui {

enum class Role : std::uint8_t {
  Label,
  Button,
  CheckBox,
  Slider,
  ValueField,
  ComboBox,
  ListItem,
  TextField,
  TextBox,
  Image,
  Separator,
  Window,
  Dialog,
  ScrollArea,
  Tooltip,
};

std::string_view role_name(Role role);

struct AccessNode {
  Role role = Role::Label;
  std::string label;
  bool selected = false;
  bool enabled = true;
  Rect rect;
  Id id;
  std::string value;  // the value of a field, slider or check box, as text
};

}  // namespace tolvane::gui
