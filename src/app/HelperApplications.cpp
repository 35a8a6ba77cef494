/*
 * Keeps one row [application, option, askAgain] per format in a single dictionary under one
 * defaults key; choice() and store() must agree on that field order.
 */
#include "app/HelperApplications.h"

#include <cstdint>

#include "foundation/UserDefaults.h"

namespace kl {

HelperApplications::Choice HelperApplications::choice(const std::string& format, const UserDefaults& defaults) {
    Choice choice;
    const Value helpers = defaults.objectForKey(kKey);
    const Dictionary* all = helpers.dictionary();
    const Value* entry = all ? all->get(format) : nullptr;
    const Array* fields = entry ? entry->array() : nullptr;
    // A missing or short row yields the default Choice.
    if (!fields || fields->size() < 3) return choice;
    choice.application = (*fields)[0].toString();
    choice.option = static_cast<int>((*fields)[1].toInteger(1));
    choice.askAgain = (*fields)[2].toBool(true);
    return choice;
}

void HelperApplications::store(const std::string& format, const Choice& choice, UserDefaults& defaults) {
    const Value stored = defaults.objectForKey(kKey);
    // Starts from a copy of the stored dictionary so that other formats keep their rows; anything
    // but a dictionary is replaced.
    Dictionary helpers = stored.dictionary() ? *stored.dictionary() : Dictionary();
    helpers.set(format, Value(Array{Value(choice.application), Value(static_cast<std::int64_t>(choice.option)),
                                    Value(choice.askAgain)}));
    defaults.setObject(Value(std::move(helpers)), kKey);
}

}  // namespace kl
