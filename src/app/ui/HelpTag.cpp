/*
 * Keeps an optional number as a dynamic property of a QObject, where an invalid QVariant means
 * none and removes it.
 */
#include "app/ui/HelpTag.h"

#include <QObject>
#include <QVariant>

namespace kl::help_tag {

void set(QObject& control, std::optional<int> tag) {
    control.setProperty(kProperty, tag ? QVariant(*tag) : QVariant());
}

// A null control has no tag; 0 is still a tag.
std::optional<int> of(const QObject* control) {
    const QVariant tag = control ? control->property(kProperty) : QVariant();
    return tag.isValid() ? std::optional(tag.toInt()) : std::nullopt;
}

}  // namespace kl::help_tag
