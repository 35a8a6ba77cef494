#pragma once
// The help page a help button stands for, carried by the button: the
// picker and option sheets set it, the application's help handler reads
// it, so both name the property alike.
//
// Thread: main thread.
#include <optional>

class QObject;

namespace kl::help_tag {

constexpr const char* kProperty = "tag";

void set(QObject& control, std::optional<int> tag);
std::optional<int> of(const QObject* control);

}  // namespace kl::help_tag
